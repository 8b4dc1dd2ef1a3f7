# Test sources that compile alone when test units are batched (see
# ARCADE_TEST_UNITY_BATCH in tests/CMakeLists.txt).
#
# Headers that bring in X11's macros (None, Bool, Status, True ...): a file
# that includes one of them, or X11's or GLX's own headers, compiles alone, as
# product headers name enumerators and types Status, None or DestroyAll and a
# macro defined ahead of them in a batch would rewrite them.
set(ARCADE_TEST_X11_HEADERS
  X11/ GL/glx.h game/app/tarqgl.h system/varn/iz_application_varn_p.h
  tests/system/iz_app_display.h
)
# Files whose file-local names clash with a neighbour's, and the replayed
# play, whose long run is checked alone.
set(ARCADE_TEST_UNITY_ALONE
  cabinet/am_disk_test.cpp
  cabinet/am_eeprom_test.cpp
  game/acm_cam_motion_set_test.cpp
  game/acm_light_fog_test.cpp
  game/acm_scratch_test.cpp
  game/acm_screen_copy_test.cpp
  game/acm_tex_screen_game_test.cpp
  game/bg_colli_sub_test.cpp
  game/cam_mgr_test.cpp
  game/cs_player_display_test.cpp
  game/enemy_draw_display_test.cpp
  game/evt_mgr_test.cpp
  game/game_over_route_display_test.cpp
  game/gungame07_play_test.cpp
  game/gungame09_play_test.cpp
  game/gungame09_test.cpp
  game/gungame10_photo_test.cpp
  game/gungame10_test.cpp
  game/io/game_input_test.cpp
  game/my_app_test.cpp
  game/pedalgame_23_test.cpp
  game/pedalgame_25_test.cpp
  game/power_on_test.cpp
  game/result_screen_test.cpp
  game/screens_test.cpp
  game/sfd_mgr_display_test.cpp
  game/std_shader_display_test.cpp
  game/swing_joint_test.cpp
  graphics/hy_light_test.cpp
  graphics/hy_nn_object_draw_display_test.cpp
  graphics/hy_shot_test.cpp
  graphics/hy_texture_display_test.cpp
  graphics/kf_vector_matrix_test.cpp
  graphics/kfl_light_test.cpp
  middleware/kdx_rna_output_test.cpp
  middleware/kdx_rna_test.cpp
  middleware/movie_mwhdr_test.cpp
  middleware/movie_mwlsc_test.cpp
  middleware/movie_mwply_test.cpp
  middleware/movie_mwsfx_test.cpp
  middleware/movie_mwsst_test.cpp
  middleware/movie_sfd_tim_test.cpp
  middleware/mpeg_mps_test.cpp
  middleware/mpeg_mpvdec_cases_test.cpp
  middleware/mpeg_vlc_test.cpp
  model/nndrawnormal_display_test.cpp
  model/nndrawshader_display_test.cpp
  model/nnlight_test.cpp
  model/nnpliable_test.cpp
  model/nntrs_test.cpp
  play/play_run_display_test.cpp
  spangle/spk_fog_print_display_test.cpp
  spangle/spk_spangle_object_display_test.cpp
  system/iz_fileserver_test.cpp
  toolkit/ml_sfd_control_test.cpp
  toolkit/ml_sfd_simple_test.cpp
  utility/vuzurara/ack_mom_base_test.cpp
  utility/vuzurara/momentum/acm_blur_belt_test.cpp
  utility/vuzurara/momentum/acm_contact_lens_test.cpp
  utility/vuzurara/momentum/acm_env_test.cpp
  utility/vuzurara/momentum/acm_family_scene_test.cpp
  utility/vuzurara/momentum/acm_lens_flare_test.cpp
  utility/vuzurara/momentum/acm_light_test.cpp
  utility/vuzurara/momentum/acm_material_color_test.cpp
  utility/vuzurara/momentum/acm_model_motion_test.cpp
  utility/vuzurara/momentum/acm_model_set_test.cpp
  utility/vuzurara/momentum/acm_module_table_test.cpp
  utility/vuzurara/momentum/acm_motion_frame_set_test.cpp
  utility/vuzurara/momentum/acm_motion_set_test.cpp
  utility/vuzurara/momentum/acm_scale_test.cpp
  utility/vuzurara/momentum/acm_send_param_test.cpp
  utility/vuzurara/momentum/acm_tex_screen_test.cpp
  utility/vuzurara/momentum/acm_thunder_test.cpp
  utility/vuzurara/momentum/acm_time_rate_test.cpp
  utility/vuzurara/momentum/acm_translate_goal_test.cpp
  utility/vuzurara/momentum/acm_translate_test.cpp
  utility/vuzurara/momentum/acm_turn_camera_test.cpp
  utility/vuzurara/momentum/acm_uv_test.cpp
)
