#version 130
// Glare, bright areas: what each channel of the scene has above the
// threshold, stretched back to the full range, so that only light brighter
// than the threshold bleeds. adjustS and adjustT scale the picture
// coordinates (1 when the scene fills its texture).
noperspective in vec2 uv;
uniform sampler2D OrigPic;
uniform float SpecThreshold;
uniform float adjustS;
uniform float adjustT;

void main()
{
    vec2 st = uv * vec2(adjustS, adjustT);
    vec3 c = texture2D(OrigPic, st).rgb;
    vec3 bright = max(c - vec3(SpecThreshold), 0.0) / max(1.0 - SpecThreshold, 0.001);
    gl_FragColor = vec4(clamp(bright, 0.0, 1.0), 1.0);
}
