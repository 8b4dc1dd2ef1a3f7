#version 130
// Horizontal Gaussian blur: the full-screen quad's position and picture
// coordinates pass through. The four tap pairs' read offsets (in steps) and
// weights are the same at every pixel: they are worked out here, once per
// vertex, and reach the fragments unchanged.
uniform float GaussFactor[8];
flat out vec4 tapOffset;
flat out vec4 tapWeight;

void main()
{
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
    for (int m = 0; m < 4; m++) {
        float wa = GaussFactor[2 * m];
        float wb = GaussFactor[2 * m + 1];
        float w = wa + wb;
        // Offset of the weighted mean of taps 2m and 2m + 1; both weights 0
        // leave it at the first tap and the read weighs nothing.
        tapOffset[m] = float(2 * m) + 0.5 + wb / max(w, 1e-30);
        tapWeight[m] = w;
    }
}
