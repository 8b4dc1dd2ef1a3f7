// Movie frames: the luminance plane and the two half-size chroma planes of a
// decoded picture (studio range, BT.601) composed into RGB.
uniform sampler2D YTexture;
uniform sampler2D CrTexture;
uniform sampler2D CbTexture;

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    float y = 1.164 * (texture2D(YTexture, uv).r - 16.0 / 255.0);
    float cr = texture2D(CrTexture, uv).r - 128.0 / 255.0;
    float cb = texture2D(CbTexture, uv).r - 128.0 / 255.0;
    vec3 rgb = vec3(y + 1.596 * cr, y - 0.392 * cb - 0.813 * cr, y + 2.017 * cb);
    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0), 1.0) * gl_Color;
}
