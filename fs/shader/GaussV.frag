// Vertical Gaussian blur: eight tap pairs at (k + 0.5) steps of HEIGHT above
// and below, tap pair k weighted by GaussFactor[k]. WIDTH, WIDTH8 and
// HEIGHT8 belong to the pass's uniform table; this direction needs only
// HEIGHT.
uniform sampler2D Texture0;
uniform float WIDTH;
uniform float HEIGHT;
uniform float WIDTH8;
uniform float HEIGHT8;
uniform float GaussFactor[8];

void main()
{
    vec2 uv = gl_TexCoord[0].st;
    vec4 sum = vec4(0.0);
    for (int k = 0; k < 8; k++) {
        vec2 d = vec2(0.0, (float(k) + 0.5) * HEIGHT);
        sum += GaussFactor[k] * (texture2D(Texture0, clamp(uv + d, 0.0, 1.0)) + texture2D(Texture0, clamp(uv - d, 0.0, 1.0)));
    }
    gl_FragColor = vec4(sum.rgb, 1.0);
}
