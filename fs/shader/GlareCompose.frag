#version 130
// Glare composite: the blurred light, smoothed over half a texel in each
// direction where the 512 x 512 picture is stretched to the screen, with
// alpha 1 so that the additive blend adds it whole. The glare texture is
// clamped to its edge, so reads past it need no clamp of their own. OrigPic
// names texture unit 1, which this pass does not bind: it is declared and not
// read.
noperspective in vec2 uv;
uniform sampler2D Glare;
uniform sampler2D OrigPic;
uniform float Width;
uniform float Height;

void main()
{
    vec2 dx = vec2(0.5 * Width, 0.0);
    vec2 dy = vec2(0.0, 0.5 * Height);
    vec3 g = texture2D(Glare, uv + dx).rgb + texture2D(Glare, uv - dx).rgb + texture2D(Glare, uv + dy).rgb +
             texture2D(Glare, uv - dy).rgb;
    gl_FragColor = vec4(g * 0.25, 1.0);
}
