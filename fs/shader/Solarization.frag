// Solarization: each channel above its own threshold is inverted, as an
// over-exposed photograph; a threshold of 1 leaves its channel alone.
uniform sampler2D OrigPic;
uniform float ThresholdR;
uniform float ThresholdG;
uniform float ThresholdB;

void main()
{
    vec3 c = texture2D(OrigPic, gl_TexCoord[0].st).rgb;
    vec3 t = vec3(ThresholdR, ThresholdG, ThresholdB);
    vec3 above = step(t, c) * step(t, vec3(0.999999));
    gl_FragColor = vec4(mix(c, vec3(1.0) - c, above), 1.0);
}
