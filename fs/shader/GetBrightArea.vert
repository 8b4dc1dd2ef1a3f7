#version 130
// Glare, bright areas: the full-screen quad's position passes through, and its
// picture coordinates, interpolated without perspective (the quad lies flat in
// front of the camera, so both interpolations give the same values).
noperspective out vec2 uv;

void main()
{
    gl_Position = ftransform();
    uv = gl_MultiTexCoord0.st;
    gl_FrontColor = gl_Color;
}
