#version 130
// Horizontal Gaussian blur: the full-screen quad's position passes through, and
// its picture coordinates, interpolated without perspective (the quad lies flat
// in front of the camera, so both interpolations give the same values). The
// four tap pairs' read offsets (in steps) and weights are the same at every
// pixel: they are worked out here, once per vertex, and reach the fragments
// unchanged.
uniform float GaussFactor[8];
noperspective out vec2 uv;
flat out vec4 tapOffset;
flat out vec4 tapWeight;

void main()
{
    gl_Position = ftransform();
    uv = gl_MultiTexCoord0.st;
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
