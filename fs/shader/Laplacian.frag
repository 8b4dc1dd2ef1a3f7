// Laplacian edges: the magnitude of four times the pixel less its four
// neighbours one pixel (Width, Height) away, the edge repeated past the
// picture's border; flat areas go dark, edges light.
uniform sampler2D OrigPic;
uniform float Width;
uniform float Height;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec2 dx = vec2(Width, 0.0);
    vec2 dy = vec2(0.0, Height);
    vec3 c = texture2D(OrigPic, uv).rgb;
    vec3 edge = 4.0 * c - texture2D(OrigPic, clamp(uv + dx, 0.0, 1.0)).rgb -
                texture2D(OrigPic, clamp(uv - dx, 0.0, 1.0)).rgb - texture2D(OrigPic, clamp(uv + dy, 0.0, 1.0)).rgb -
                texture2D(OrigPic, clamp(uv - dy, 0.0, 1.0)).rgb;
    gl_FragColor = vec4(clamp(abs(edge), 0.0, 1.0), 1.0);
}
