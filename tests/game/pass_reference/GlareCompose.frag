// Reference for the screen-pass picture test (screen_pass_picture_display_test.cpp):
// the pass as it was written plainly, before the shader folder's faster form.
// Glare composite: the blurred light, smoothed over half a texel in each
// direction where the 512 x 512 picture is stretched to the screen, with
// alpha 1 so that the additive blend adds it whole. OrigPic names texture
// unit 1, which this pass does not bind: it is declared and not read.
uniform sampler2D Glare;
uniform sampler2D OrigPic;
uniform float Width;
uniform float Height;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec2 dx = vec2(0.5 * Width, 0.0);
    vec2 dy = vec2(0.0, 0.5 * Height);
    vec3 g = texture2D(Glare, clamp(uv + dx, 0.0, 1.0)).rgb + texture2D(Glare, clamp(uv - dx, 0.0, 1.0)).rgb +
             texture2D(Glare, clamp(uv + dy, 0.0, 1.0)).rgb + texture2D(Glare, clamp(uv - dy, 0.0, 1.0)).rgb;
    gl_FragColor = vec4(g * 0.25, 1.0);
}
