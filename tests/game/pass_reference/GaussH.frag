// Reference for the screen-pass picture test (screen_pass_picture_display_test.cpp):
// the pass as it was written plainly, before the shader folder's faster form.
// Horizontal Gaussian blur: eight tap pairs at (k + 0.5) steps of WIDTH on
// either side, tap pair k weighted by GaussFactor[k]. Neighbouring taps k and
// k + 1 (k even) are read as one: the linear filter samples between them at
// their weighted mean offset, weighted by their sum, so that eight texture
// reads cover the sixteen taps (the filter's own average of two texels
// stands in for each tap's). Taps past the picture's edge are read at the edge.
// HEIGHT, WIDTH8 and HEIGHT8 belong to the pass's uniform table; this
// direction needs only WIDTH.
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
    for (int m = 0; m < 4; m++) {
        float wa = GaussFactor[2 * m];
        float wb = GaussFactor[2 * m + 1];
        float w = wa + wb;
        // Offset of the weighted mean, in steps; both weights 0 leave it at
        // the first tap and the read weighs nothing.
        float o = float(2 * m) + 0.5 + wb / max(w, 1e-30);
        vec2 d = vec2(o * WIDTH, 0.0);
        sum += w * (texture2D(Texture0, clamp(uv + d, 0.0, 1.0)) + texture2D(Texture0, clamp(uv - d, 0.0, 1.0)));
    }
    gl_FragColor = vec4(sum.rgb, 1.0);
}
