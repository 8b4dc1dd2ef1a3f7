#version 130
// Horizontal Gaussian blur: eight tap pairs at (k + 0.5) steps of WIDTH on
// either side, tap pair k weighted by GaussFactor[k]. Neighbouring taps k and
// k + 1 (k even) are read as one: the linear filter samples between them at
// their weighted mean offset, weighted by their sum, so that eight texture
// reads cover the sixteen taps (the filter's own average of two texels
// stands in for each tap's). The offsets and weights come from the vertex
// stage. Taps past the picture's edge read the edge: the input texture is
// clamped to its edge, so the coordinates need no clamp of their own.
// HEIGHT, WIDTH8 and HEIGHT8 belong to the pass's uniform table; this
// direction needs only WIDTH.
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
        vec2 d = vec2(tapOffset[m] * WIDTH, 0.0);
        sum += tapWeight[m] * (texture2D(Texture0, uv + d) + texture2D(Texture0, uv - d));
    }
    gl_FragColor = vec4(sum.rgb, 1.0);
}
