// Reference for the screen-pass picture test (screen_pass_picture_display_test.cpp):
// the pass as it was written plainly, before the shader folder's faster form.
// Glare, bright areas: what each channel of the scene has above the
// threshold, stretched back to the full range, so that only light brighter
// than the threshold bleeds. adjustS and adjustT scale the picture
// coordinates (1 when the scene fills its texture).
uniform sampler2D OrigPic;
uniform float SpecThreshold;
uniform float adjustS;
uniform float adjustT;

void main()
{
    vec2 uv = gl_TexCoord[0].st * vec2(adjustS, adjustT);
    vec3 c = texture2D(OrigPic, uv).rgb;
    vec3 bright = max(c - vec3(SpecThreshold), 0.0) / max(1.0 - SpecThreshold, 0.001);
    gl_FragColor = vec4(clamp(bright, 0.0, 1.0), 1.0);
}
