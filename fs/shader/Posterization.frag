// Posterization: each channel rounded to Divs levels (at least one).
uniform sampler2D OrigPic;
uniform float Divs;

void main()
{
    vec3 c = texture2D(OrigPic, gl_TexCoord[0].st).rgb;
    float levels = max(floor(Divs), 1.0);
    gl_FragColor = vec4(floor(c * levels + 0.5) / levels, 1.0);
}
