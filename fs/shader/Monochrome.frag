// Monochrome: the scene moved towards its luminance (BT.601 weights) by Rate,
// 0 the picture as it is, 1 fully grey.
uniform sampler2D OrigPic;
uniform float Rate;

void main()
{
    vec3 c = texture2D(OrigPic, gl_TexCoord[0].st).rgb;
    float grey = dot(c, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(mix(c, vec3(grey), clamp(Rate, 0.0, 1.0)), 1.0);
}
