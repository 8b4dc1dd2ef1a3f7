// Sepia: the scene moved by Rate towards its luminance tinted brown.
uniform sampler2D OrigPic;
uniform float Rate;

void main()
{
    vec3 c = texture2D(OrigPic, gl_TexCoord[0].st).rgb;
    float grey = dot(c, vec3(0.299, 0.587, 0.114));
    vec3 sepia = clamp(grey * vec3(1.12, 0.86, 0.62), 0.0, 1.0);
    gl_FragColor = vec4(mix(c, sepia, clamp(Rate, 0.0, 1.0)), 1.0);
}
