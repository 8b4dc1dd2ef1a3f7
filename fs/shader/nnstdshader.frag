// Standard fragment shader of the model library. The definition block written
// in front of this text selects one member of the shader family; texture
// units are the NNGLD_OPT_TEX_ values, in the order the binding numbers them.

varying vec3 nnvPosition;
varying vec3 nnvNormal;

#if NNGLD_OPT_TANGENT_SPACE
varying vec3 nnvTangent;
varying vec3 nnvBinormal;
#endif

#if NNGLD_OPT_LIGHTING && NNGLD_OPT_FRAG_LIGHTING
uniform int nngluNumParallelLight;
uniform int nngluNumPointLight;
#if NNGLD_OPT_NUM_FRAG_POINT_LIGHT > 0 && NNGLD_PROF_POINTLIGHT_DISTATTEN > 0
uniform float nngluPointLightFallOffEnd[4];
uniform float nngluPointLightFallOffScale[4];
#endif
#endif

#if NNGLD_OPT_TEX_NORMAL >= 0
uniform sampler2D nngltexNormal;
varying vec4 nnvTexNormal;
#endif
#if NNGLD_OPT_TEX_BASE >= 0
uniform sampler2D nngltexBase;
uniform float nngluTexBaseAlpha;
varying vec4 nnvTexBase;
#endif
#if NNGLD_OPT_TEX_DECAL >= 0
uniform sampler2D nngltexDecal;
uniform float nngluTexDecalAlpha;
varying vec4 nnvTexDecal;
#endif
#if NNGLD_OPT_TEX_DECAL2 >= 0
uniform sampler2D nngltexDecal2;
uniform float nngluTexDecal2Alpha;
varying vec4 nnvTexDecal2;
#endif
#if NNGLD_OPT_TEX_DECAL3 >= 0
uniform sampler2D nngltexDecal3;
uniform float nngluTexDecal3Alpha;
varying vec4 nnvTexDecal3;
#endif
#if NNGLD_OPT_TEX_SPECULAR >= 0
uniform sampler2D nngltexSpecular;
varying vec4 nnvTexSpecular;
#endif
#if NNGLD_OPT_TEX_SHININESS >= 0
uniform sampler2D nngltexShininess;
uniform float nngluTexShininessLevel;
varying vec4 nnvTexShininess;
#endif
#if NNGLD_OPT_TEX_DUALPARABOLOID >= 0
uniform sampler2D nngltexDualParaboloid;
uniform float nngluTexDualParaboloidLevel;
uniform mat3 nngluDualParaboloidMatrix;
#endif
#if NNGLD_OPT_TEX_ENVMASK >= 0
uniform sampler2D nngltexEnvMask;
varying vec4 nnvTexEnvMask;
#endif
#if NNGLD_OPT_TEX_MODULATE >= 0
uniform sampler2D nngltexModulate;
varying vec4 nnvTexModulate;
#endif
#if NNGLD_OPT_TEX_ADD >= 0
uniform sampler2D nngltexAdd;
uniform float nngluTexAddLevel;
varying vec4 nnvTexAdd;
#endif
#if NNGLD_OPT_TEX_OPACITY >= 0
uniform sampler2D nngltexOpacity;
varying vec4 nnvTexOpacity;
#endif
#if NNGLD_OPT_TEX_USER1 >= 0
uniform sampler2D nngltexUser1;
uniform float nngluTexUser1Param;
varying vec4 nnvTexUser1;
#endif
#if NNGLD_OPT_TEX_USER2 >= 0
uniform sampler2D nngltexUser2;
uniform float nngluTexUser2Param;
varying vec4 nnvTexUser2;
#endif
#if NNGLD_OPT_TEX_USER3 >= 0
uniform sampler2D nngltexUser3;
uniform float nngluTexUser3Param;
varying vec4 nnvTexUser3;
#endif
#if NNGLD_OPT_TEX_USER4 >= 0
uniform sampler2D nngltexUser4;
uniform float nngluTexUser4Param;
varying vec4 nnvTexUser4;
#endif
#if NNGLD_OPT_TEX_USER5 >= 0
uniform sampler2D nngltexUser5;
uniform float nngluTexUser5Param;
varying vec4 nnvTexUser5;
#endif
#if NNGLD_OPT_TEX_USER6 >= 0
uniform sampler2D nngltexUser6;
uniform float nngluTexUser6Param;
varying vec4 nnvTexUser6;
#endif
#if NNGLD_OPT_TEX_USER7 >= 0
uniform sampler2D nngltexUser7;
uniform float nngluTexUser7Param;
varying vec4 nnvTexUser7;
#endif
#if NNGLD_OPT_TEX_USER8 >= 0
uniform sampler2D nngltexUser8;
uniform float nngluTexUser8Param;
varying vec4 nnvTexUser8;
#endif
#if NNGLD_OPT_TEX_SHADOW >= 0
uniform sampler2D nngltexShadow;
uniform vec3 nngluTexShadowColor;
varying vec4 nnvShadow;
#endif
#if NNGLD_OPT_TEX_SHADOW2 >= 0
uniform sampler2D nngltexShadow2;
uniform vec3 nngluTexShadow2Color;
varying vec4 nnvShadow2;
#endif
#if NNGLD_OPT_TEX_SAMPLER2D1 >= 0
uniform sampler2D nngltexUserSampler2D1;
#endif
#if NNGLD_OPT_TEX_SAMPLER2D2 >= 0
uniform sampler2D nngltexUserSampler2D2;
#endif
#if NNGLD_OPT_TEX_SAMPLER3D1 >= 0
uniform sampler3D nngltexUserSampler3D1;
#endif
#if NNGLD_OPT_TEX_SAMPLER3D2 >= 0
uniform sampler3D nngltexUserSampler3D2;
#endif
#if NNGLD_OPT_TEX_SAMPLERCUBE1 >= 0
uniform samplerCube nngltexUserSamplerCube1;
#endif
#if NNGLD_OPT_TEX_SAMPLERCUBE2 >= 0
uniform samplerCube nngltexUserSamplerCube2;
#endif
#if NNGLD_PROF_MAX_USER_UNIFORM > 0
uniform vec4 nngluUserUniform[NNGLD_PROF_MAX_USER_UNIFORM];
#endif
#if NNGLD_PROF_FOG_MODEL >= 0 && !NNGLD_PROF_FRAG_FOG
varying float nnvFog;
#endif

#define NN_TEX2D(sampler, coord) texture2D(sampler, (coord).xy / (coord).w)

#if NNGLD_OPT_LIGHTING && NNGLD_OPT_FRAG_LIGHTING
vec3 nnFragDiffuse;
vec3 nnFragSpecular;

void nnAddFragLight(int k, vec3 n, vec3 l, float atten)
{
    float nl = max(dot(n, l), 0.0);
    nnFragDiffuse += gl_LightSource[k].diffuse.rgb * (nl * atten);
#if NNGLD_OPT_SPECULAR
    if (nl > 0.0) {
        vec3 h = normalize(l - normalize(nnvPosition));
        nnFragSpecular += gl_LightSource[k].specular.rgb *
                          (pow(max(dot(n, h), 0.0), gl_FrontMaterial.shininess) * atten);
    }
#endif
}

// The parallel and point lights the vertex shader left to this one.
void nnFragmentLights(vec3 n)
{
    nnFragDiffuse = vec3(0.0);
    nnFragSpecular = vec3(0.0);
    for (int i = 0; i < NNGLD_OPT_NUM_FRAG_PARALLEL_LIGHT; ++i) {
        if (i >= nngluNumParallelLight)
            break;
        nnAddFragLight(i, n, normalize(gl_LightSource[i].position.xyz), 1.0);
    }
#if NNGLD_OPT_NUM_FRAG_POINT_LIGHT > 0
    for (int i = 0; i < NNGLD_OPT_NUM_FRAG_POINT_LIGHT; ++i) {
        if (i >= nngluNumPointLight)
            break;
        int k = nngluNumParallelLight + i;
        vec3 l = gl_LightSource[k].position.xyz - nnvPosition;
        float d = length(l);
        float atten = 1.0;
#if NNGLD_PROF_POINTLIGHT_DISTATTEN > 0
        atten = clamp((nngluPointLightFallOffEnd[i] - d) * nngluPointLightFallOffScale[i], 0.0, 1.0);
#elif NNGLD_PROF_POINTLIGHT_DISTATTEN < 0
        atten = 1.0 / (gl_LightSource[k].constantAttenuation + gl_LightSource[k].linearAttenuation * d +
                       gl_LightSource[k].quadraticAttenuation * d * d);
#endif
        nnAddFragLight(k, n, l / max(d, 1e-6), atten);
    }
#endif
}
#endif

#if NNGLD_OPT_TEX_SHADOW >= 0
// 1 where the fragment is lit, 0 in shadow.
float nnShadowLit(sampler2D map, vec4 coord)
{
    vec3 c = coord.xyz / coord.w;
    return (c.z <= texture2D(map, c.xy).r + 0.001) ? 1.0 : 0.0;
}
#endif

void main()
{
    vec4 color = gl_Color;
    vec3 specular = gl_SecondaryColor.rgb;
    vec3 n = normalize(nnvNormal);
#if NNGLD_OPT_TWOSIDED_LIGHTING
    if (!gl_FrontFacing)
        n = -n;
#endif
#if NNGLD_OPT_TEX_NORMAL >= 0
    vec4 nt = NN_TEX2D(nngltexNormal, nnvTexNormal);
#if NNGLD_OPT_NORMALMAP_AXLY
    vec2 nxy = vec2(nt.a, nt.g) * 2.0 - 1.0;
#else
    vec2 nxy = nt.rg * 2.0 - 1.0;
#endif
    vec3 tn = vec3(nxy, sqrt(max(1.0 - dot(nxy, nxy), 0.0)));
    n = normalize(tn.x * normalize(nnvTangent) + tn.y * normalize(nnvBinormal) + tn.z * n);
#endif
#if NNGLD_OPT_LIGHTING && NNGLD_OPT_FRAG_LIGHTING
    nnFragmentLights(n);
    color.rgb += gl_FrontMaterial.diffuse.rgb * nnFragDiffuse;
    specular += gl_FrontMaterial.specular.rgb * nnFragSpecular;
#endif

#if NNGLD_OPT_TEX_BASE >= 0
    color *= mix(vec4(1.0), NN_TEX2D(nngltexBase, nnvTexBase), nngluTexBaseAlpha);
#endif
#if NNGLD_OPT_TEX_DECAL >= 0
    vec4 decal = NN_TEX2D(nngltexDecal, nnvTexDecal);
    color.rgb = mix(color.rgb, decal.rgb, decal.a * nngluTexDecalAlpha);
#endif
#if NNGLD_OPT_TEX_DECAL2 >= 0
    vec4 decal2 = NN_TEX2D(nngltexDecal2, nnvTexDecal2);
    color.rgb = mix(color.rgb, decal2.rgb, decal2.a * nngluTexDecal2Alpha);
#endif
#if NNGLD_OPT_TEX_DECAL3 >= 0
    vec4 decal3 = NN_TEX2D(nngltexDecal3, nnvTexDecal3);
    color.rgb = mix(color.rgb, decal3.rgb, decal3.a * nngluTexDecal3Alpha);
#endif
#if NNGLD_OPT_TEX_MODULATE >= 0
    color *= NN_TEX2D(nngltexModulate, nnvTexModulate);
#endif
#if NNGLD_OPT_TEX_USER1 >= 0
    color.rgb *= mix(vec3(1.0), NN_TEX2D(nngltexUser1, nnvTexUser1).rgb, nngluTexUser1Param);
#endif
#if NNGLD_OPT_TEX_USER2 >= 0
    color.rgb *= mix(vec3(1.0), NN_TEX2D(nngltexUser2, nnvTexUser2).rgb, nngluTexUser2Param);
#endif
#if NNGLD_OPT_TEX_USER3 >= 0
    color.rgb *= mix(vec3(1.0), NN_TEX2D(nngltexUser3, nnvTexUser3).rgb, nngluTexUser3Param);
#endif
#if NNGLD_OPT_TEX_USER4 >= 0
    color.rgb *= mix(vec3(1.0), NN_TEX2D(nngltexUser4, nnvTexUser4).rgb, nngluTexUser4Param);
#endif
#if NNGLD_OPT_TEX_USER5 >= 0
    color.rgb += NN_TEX2D(nngltexUser5, nnvTexUser5).rgb * nngluTexUser5Param;
#endif
#if NNGLD_OPT_TEX_USER6 >= 0
    color.rgb += NN_TEX2D(nngltexUser6, nnvTexUser6).rgb * nngluTexUser6Param;
#endif
#if NNGLD_OPT_TEX_USER7 >= 0
    color.rgb += NN_TEX2D(nngltexUser7, nnvTexUser7).rgb * nngluTexUser7Param;
#endif
#if NNGLD_OPT_TEX_USER8 >= 0
    color.rgb += NN_TEX2D(nngltexUser8, nnvTexUser8).rgb * nngluTexUser8Param;
#endif

#if NNGLD_OPT_TEX_SPECULAR >= 0
    specular *= NN_TEX2D(nngltexSpecular, nnvTexSpecular).rgb;
#endif
#if NNGLD_OPT_TEX_SHININESS >= 0
    specular *= mix(1.0, NN_TEX2D(nngltexShininess, nnvTexShininess).r, nngluTexShininessLevel);
#endif
    color.rgb += specular;

    float envMask = 1.0;
#if NNGLD_OPT_TEX_ENVMASK >= 0
    envMask = NN_TEX2D(nngltexEnvMask, nnvTexEnvMask).r;
#endif
#if NNGLD_OPT_TEX_DUALPARABOLOID >= 0
    // Front hemisphere in the left half of the map, back in the right half.
    vec3 r = nngluDualParaboloidMatrix * reflect(normalize(nnvPosition), n);
    vec2 dp;
    if (r.z >= 0.0)
        dp = vec2((r.x / (1.0 + r.z) * 0.5 + 0.5) * 0.5, r.y / (1.0 + r.z) * 0.5 + 0.5);
    else
        dp = vec2(0.5 + (r.x / (1.0 - r.z) * 0.5 + 0.5) * 0.5, r.y / (1.0 - r.z) * 0.5 + 0.5);
    color.rgb += texture2D(nngltexDualParaboloid, dp).rgb * (nngluTexDualParaboloidLevel * envMask);
#endif
#if NNGLD_OPT_TEX_ADD >= 0
    color.rgb += NN_TEX2D(nngltexAdd, nnvTexAdd).rgb * nngluTexAddLevel;
#endif
#if NNGLD_OPT_TEX_OPACITY >= 0
    color.a *= NN_TEX2D(nngltexOpacity, nnvTexOpacity).a;
#endif

    // User samplers: 2-D ones looked up by the eye normal, 3-D ones by the
    // eye position, cube maps by the reflection and the normal.
#if NNGLD_OPT_TEX_SAMPLER2D1 >= 0
    color.rgb *= texture2D(nngltexUserSampler2D1, n.xy * 0.5 + 0.5).rgb;
#endif
#if NNGLD_OPT_TEX_SAMPLER2D2 >= 0
    color.rgb += texture2D(nngltexUserSampler2D2, n.xy * 0.5 + 0.5).rgb;
#endif
#if NNGLD_OPT_TEX_SAMPLER3D1 >= 0
    color.rgb *= texture3D(nngltexUserSampler3D1, nnvPosition * 0.01).rgb;
#endif
#if NNGLD_OPT_TEX_SAMPLER3D2 >= 0
    color.rgb += texture3D(nngltexUserSampler3D2, nnvPosition * 0.01).rgb;
#endif
#if NNGLD_OPT_TEX_SAMPLERCUBE1 >= 0
    color.rgb += textureCube(nngltexUserSamplerCube1, reflect(normalize(nnvPosition), n)).rgb * envMask;
#endif
#if NNGLD_OPT_TEX_SAMPLERCUBE2 >= 0
    color.rgb *= textureCube(nngltexUserSamplerCube2, n).rgb;
#endif

#if NNGLD_OPT_TEX_SHADOW >= 0
    float lit = nnShadowLit(nngltexShadow, nnvShadow);
    color.rgb *= mix(nngluTexShadowColor, vec3(1.0), lit);
#endif
#if NNGLD_OPT_TEX_SHADOW2 >= 0
    float lit2 = nnShadowLit(nngltexShadow2, nnvShadow2);
    color.rgb *= mix(nngluTexShadow2Color, vec3(1.0), lit2);
#endif

    // User profile 4: rim light (colour in user uniform 0 when there is one);
    // 8: two-tone shading. A draw-call profile n multiplies by user uniform n-1.
#if (NNGLD_USER_PROFILE & 4)
#if NNGLD_PROF_MAX_USER_UNIFORM > 0
    vec3 rim = nngluUserUniform[0].rgb;
#else
    vec3 rim = vec3(0.3);
#endif
    float edge = 1.0 - abs(n.z);
    color.rgb += rim * (edge * edge);
#endif
#if (NNGLD_USER_PROFILE & 8)
    color.rgb = floor(color.rgb * 2.0 + 0.5) * 0.5;
#endif
#if NNGLD_USER_PROFILE_DRAWOBJ > 0 && NNGLD_USER_PROFILE_DRAWOBJ <= NNGLD_PROF_MAX_USER_UNIFORM
    color *= nngluUserUniform[NNGLD_USER_PROFILE_DRAWOBJ - 1];
#endif

#if NNGLD_PROF_FOG_MODEL >= 0
#if NNGLD_PROF_FRAG_FOG
    float d = gl_FogFragCoord;
    // Fog models 2 and 3 are exponential and squared exponential in GL's fog
    // density; 0 and 1 (the game's) are the linear fog from GL's fog start to
    // its end that the library sets up, as the fixed-function path draws it.
#if NNGLD_PROF_FOG_MODEL == 2
    float fog = clamp(exp(-gl_Fog.density * d), 0.0, 1.0);
#elif NNGLD_PROF_FOG_MODEL == 3
    float fog = clamp(exp(-(gl_Fog.density * d) * (gl_Fog.density * d)), 0.0, 1.0);
#else
    float fog = clamp((gl_Fog.end - d) * gl_Fog.scale, 0.0, 1.0);
#endif
#else
    float fog = nnvFog;
#endif
    color.rgb = mix(gl_Fog.color.rgb, color.rgb, fog);
#endif
    gl_FragColor = color;
}
