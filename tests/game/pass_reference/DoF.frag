// Reference for the screen-pass picture test (screen_pass_picture_display_test.cpp):
// the pass as it was written plainly, before the shader folder's faster form.
// Depth of field: the sharp scene (OrigPic) mixed with its blurred copy
// (BlurPic) by how far the depth (OrigDepth) lies outside the sharp range
// [FocusDepthMin, FocusDepthMax]: the blur grows by BlurRateNear per unit of
// depth in front of the range and BlurRateFar behind it, full at the near
// and far blur distances.
uniform sampler2D OrigPic;
uniform sampler2D OrigDepth;
uniform sampler2D BlurPic;
uniform float FocusDepthMin;
uniform float FocusDepthMax;
uniform float BlurRateNear;
uniform float BlurRateFar;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    float z = texture2D(OrigDepth, uv).r;
    float nearBlur = (FocusDepthMin - z) * BlurRateNear;
    float farBlur = (z - FocusDepthMax) * BlurRateFar;
    float blur = clamp(max(nearBlur, farBlur), 0.0, 1.0);
    vec3 sharp = texture2D(OrigPic, uv).rgb;
    vec3 soft = texture2D(BlurPic, uv).rgb;
    gl_FragColor = vec4(mix(sharp, soft, blur), 1.0);
}
