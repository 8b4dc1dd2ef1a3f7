#version 130
// Vertical Gaussian blur: eight tap pairs at (k + 0.5) steps of HEIGHT above
// and below, tap pair k weighted by GaussFactor[k], neighbouring taps k and
// k + 1 (k even) read as one as in the horizontal blur: eight texture reads,
// with the offsets and weights from the vertex stage and no clamp of the
// coordinates (the input texture is clamped to its edge).
// WIDTH, WIDTH8 and HEIGHT8 belong to the pass's uniform table; this
// direction needs only HEIGHT.
uniform sampler2D Texture0;
uniform float WIDTH;
uniform float HEIGHT;
uniform float WIDTH8;
uniform float HEIGHT8;
uniform float GaussFactor[8];
noperspective in vec2 uv;
flat in vec4 tapOffset;
flat in vec4 tapWeight;

void main()
{
    vec4 sum = vec4(0.0);
    for (int m = 0; m < 4; m++) {
        vec2 d = vec2(0.0, tapOffset[m] * HEIGHT);
        sum += tapWeight[m] * (texture2D(Texture0, uv + d) + texture2D(Texture0, uv - d));
    }
    gl_FragColor = vec4(sum.rgb, 1.0);
}
