// Reference for the screen-pass picture test (screen_pass_picture_display_test.cpp):
// the pass as it was written plainly, before the shader folder's faster form.
// Glare, bright areas: the full-screen quad's position and picture coordinates pass through.
void main()
{
    gl_Position = ftransform();
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_FrontColor = gl_Color;
}
