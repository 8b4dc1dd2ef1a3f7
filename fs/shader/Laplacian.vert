// Laplacian edges: the full-screen quad's position and picture coordinates pass through.
void main()
{
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
}
