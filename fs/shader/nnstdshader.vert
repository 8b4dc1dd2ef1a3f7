// Standard vertex shader of the model library. The definition block written
// in front of this text (NNGLD_PROF_ switches of the configuration, NNGLD_OPT_
// fields of the profile) selects one member of the shader family.
//
// Lights come from GL's light state: parallel lights first, then point
// lights, then spot lights. Parallel and point lights below the fragment
// light counts are left to the fragment shader.

#if NNGLD_OPT_VERTEX_BLEND > 0
attribute vec4 nnglaWeight;
attribute vec4 nnglaMtxIdx;
uniform mat4 nngluPositionMatrix[16];
#if !NNGLD_PROF_NO_SCALE_ENVELOPE
uniform mat3 nngluNormalMatrix[16];
#endif
#endif

#if NNGLD_OPT_TANGENT_SPACE
attribute vec3 nnglaTangent;
#if !NNGLD_PROF_CALC_VTX_BINORMAL
attribute vec3 nnglaBinormal;
#endif
varying vec3 nnvTangent;
varying vec3 nnvBinormal;
#endif

#if NNGLD_OPT_LIGHTING
uniform int nngluNumParallelLight;
uniform int nngluNumPointLight;
uniform int nngluNumSpotLight;
#if NNGLD_PROF_MAX_POINT_LIGHT > 0 && NNGLD_PROF_POINTLIGHT_DISTATTEN > 0
uniform float nngluPointLightFallOffEnd[4];
uniform float nngluPointLightFallOffScale[4];
#endif
#if NNGLD_PROF_MAX_SPOT_LIGHT > 0
#if NNGLD_PROF_SPOTLIGHT_DISTATTEN > 0
uniform float nngluSpotLightFallOffEnd[4];
uniform float nngluSpotLightFallOffScale[4];
#endif
uniform float nngluSpotLightAngleScale[4];
#endif
#endif

varying vec3 nnvPosition;
varying vec3 nnvNormal;

#if NNGLD_OPT_TEX_NORMAL >= 0
varying vec4 nnvTexNormal;
#endif
#if NNGLD_OPT_TEX_BASE >= 0
varying vec4 nnvTexBase;
#endif
#if NNGLD_OPT_TEX_DECAL >= 0
varying vec4 nnvTexDecal;
#endif
#if NNGLD_OPT_TEX_DECAL2 >= 0
varying vec4 nnvTexDecal2;
#endif
#if NNGLD_OPT_TEX_DECAL3 >= 0
varying vec4 nnvTexDecal3;
#endif
#if NNGLD_OPT_TEX_SPECULAR >= 0
varying vec4 nnvTexSpecular;
#endif
#if NNGLD_OPT_TEX_SHININESS >= 0
varying vec4 nnvTexShininess;
#endif
#if NNGLD_OPT_TEX_ENVMASK >= 0
varying vec4 nnvTexEnvMask;
#endif
#if NNGLD_OPT_TEX_MODULATE >= 0
varying vec4 nnvTexModulate;
#endif
#if NNGLD_OPT_TEX_ADD >= 0
varying vec4 nnvTexAdd;
#endif
#if NNGLD_OPT_TEX_OPACITY >= 0
varying vec4 nnvTexOpacity;
#endif
#if NNGLD_OPT_TEX_USER1 >= 0
varying vec4 nnvTexUser1;
#endif
#if NNGLD_OPT_TEX_USER2 >= 0
varying vec4 nnvTexUser2;
#endif
#if NNGLD_OPT_TEX_USER3 >= 0
varying vec4 nnvTexUser3;
#endif
#if NNGLD_OPT_TEX_USER4 >= 0
varying vec4 nnvTexUser4;
#endif
#if NNGLD_OPT_TEX_USER5 >= 0
varying vec4 nnvTexUser5;
#endif
#if NNGLD_OPT_TEX_USER6 >= 0
varying vec4 nnvTexUser6;
#endif
#if NNGLD_OPT_TEX_USER7 >= 0
varying vec4 nnvTexUser7;
#endif
#if NNGLD_OPT_TEX_USER8 >= 0
varying vec4 nnvTexUser8;
#endif
#if NNGLD_OPT_TEX_SHADOW >= 0
varying vec4 nnvShadow;
#endif
#if NNGLD_OPT_TEX_SHADOW2 >= 0
varying vec4 nnvShadow2;
#endif
#if NNGLD_PROF_FOG_MODEL >= 0 && !NNGLD_PROF_FRAG_FOG
varying float nnvFog;
#endif

vec3 nnEyePosition;
vec3 nnEyeNormal;

// Texture coordinates of a source: a coordinate set 0 to 3, -1 sphere-map
// coordinates, -2 the eye-space normal (for the control matrix).
vec4 nnTexSource(int source)
{
    if (source == 0)
        return gl_MultiTexCoord0;
    if (source == 1)
        return gl_MultiTexCoord1;
    if (source == 2)
        return gl_MultiTexCoord2;
    if (source == 3)
        return gl_MultiTexCoord3;
    vec3 n = normalize(nnEyeNormal);
    if (source == -1) {
        vec3 r = reflect(normalize(nnEyePosition), n);
        float m = 2.0 * sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0) * (r.z + 1.0));
        return vec4(r.x / m + 0.5, r.y / m + 0.5, 0.0, 1.0);
    }
    return vec4(n, 1.0);
}

// Units without a texture matrix of their own keep the coordinates.
vec4 nnTexMatrix(int unit, vec4 c)
{
    if (unit == 0)
        return gl_TextureMatrix[0] * c;
    if (unit == 1)
        return gl_TextureMatrix[1] * c;
    if (unit == 2)
        return gl_TextureMatrix[2] * c;
    if (unit == 3)
        return gl_TextureMatrix[3] * c;
    if (unit == 4)
        return gl_TextureMatrix[4] * c;
    if (unit == 5)
        return gl_TextureMatrix[5] * c;
    if (unit == 6)
        return gl_TextureMatrix[6] * c;
    if (unit == 7)
        return gl_TextureMatrix[7] * c;
    return c;
}

#define NN_TEXCOORD(source, unit) nnTexMatrix(unit, nnTexSource(source))

#if NNGLD_OPT_LIGHTING
vec3 nnLightAmbient;
vec3 nnLightDiffuse;
vec3 nnLightSpecular;
vec3 nnBackLightDiffuse;
vec3 nnBackLightSpecular;

void nnAddLight(int k, vec3 n, vec3 l, float atten)
{
#if NNGLD_PROF_LIGHT_AMBIENT
    nnLightAmbient += gl_LightSource[k].ambient.rgb * atten;
#endif
    vec3 v = -normalize(nnEyePosition);
    vec3 h = normalize(l + v);
    float nl = dot(n, l);
    nnLightDiffuse += gl_LightSource[k].diffuse.rgb * (max(nl, 0.0) * atten);
#if NNGLD_OPT_SPECULAR
    if (nl > 0.0)
        nnLightSpecular += gl_LightSource[k].specular.rgb *
                           (pow(max(dot(n, h), 0.0), gl_FrontMaterial.shininess) * atten);
#endif
#if NNGLD_OPT_TWOSIDED_LIGHTING
    nnBackLightDiffuse += gl_LightSource[k].diffuse.rgb * (max(-nl, 0.0) * atten);
#if NNGLD_OPT_SPECULAR
    if (nl < 0.0)
        nnBackLightSpecular += gl_LightSource[k].specular.rgb *
                               (pow(max(dot(-n, h), 0.0), gl_BackMaterial.shininess) * atten);
#endif
#endif
}

float nnDistanceAtten(int k, float d)
{
    return 1.0 / (gl_LightSource[k].constantAttenuation + gl_LightSource[k].linearAttenuation * d +
                  gl_LightSource[k].quadraticAttenuation * d * d);
}

void nnVertexLights(vec3 n)
{
    nnLightAmbient = vec3(0.0);
    nnLightDiffuse = vec3(0.0);
    nnLightSpecular = vec3(0.0);
    nnBackLightDiffuse = vec3(0.0);
    nnBackLightSpecular = vec3(0.0);
    for (int i = NNGLD_OPT_NUM_FRAG_PARALLEL_LIGHT; i < NNGLD_PROF_MAX_PARALLEL_LIGHT; ++i) {
        if (i >= nngluNumParallelLight)
            break;
        nnAddLight(i, n, normalize(gl_LightSource[i].position.xyz), 1.0);
    }
#if NNGLD_PROF_MAX_POINT_LIGHT > 0
    for (int i = NNGLD_OPT_NUM_FRAG_POINT_LIGHT; i < NNGLD_PROF_MAX_POINT_LIGHT && i < 4; ++i) {
        if (i >= nngluNumPointLight)
            break;
        int k = nngluNumParallelLight + i;
        vec3 l = gl_LightSource[k].position.xyz - nnEyePosition;
        float d = length(l);
        float atten = 1.0;
#if NNGLD_PROF_POINTLIGHT_DISTATTEN > 0
        atten = clamp((nngluPointLightFallOffEnd[i] - d) * nngluPointLightFallOffScale[i], 0.0, 1.0);
#elif NNGLD_PROF_POINTLIGHT_DISTATTEN < 0
        atten = nnDistanceAtten(k, d);
#endif
        nnAddLight(k, n, l / max(d, 1e-6), atten);
    }
#endif
#if NNGLD_PROF_MAX_SPOT_LIGHT > 0
    for (int i = 0; i < NNGLD_PROF_MAX_SPOT_LIGHT && i < 4; ++i) {
        if (i >= nngluNumSpotLight)
            break;
        int k = nngluNumParallelLight + nngluNumPointLight + i;
        vec3 l = gl_LightSource[k].position.xyz - nnEyePosition;
        float d = length(l);
        l = l / max(d, 1e-6);
        float cone = dot(-l, normalize(gl_LightSource[k].spotDirection));
        float atten = clamp((cone - gl_LightSource[k].spotCosCutoff) * -nngluSpotLightAngleScale[i], 0.0, 1.0);
#if NNGLD_PROF_SPOTLIGHT_DISTATTEN > 0
        atten *= clamp((nngluSpotLightFallOffEnd[i] - d) * nngluSpotLightFallOffScale[i], 0.0, 1.0);
#elif NNGLD_PROF_SPOTLIGHT_DISTATTEN < 0
        atten *= nnDistanceAtten(k, d);
#endif
        nnAddLight(k, n, l, atten);
    }
#endif
}
#endif

#if NNGLD_OPT_VERTEX_BLEND > 0
vec4 nnBlendPosition;
vec3 nnBlendNormal;
vec3 nnBlendTangent;
vec3 nnBlendBinormal;

void nnBlend(float index, float w)
{
    int i = int(index + 0.5);
    mat4 m = nngluPositionMatrix[i];
#if NNGLD_PROF_NO_SCALE_ENVELOPE
    mat3 nm = mat3(m[0].xyz, m[1].xyz, m[2].xyz);
#else
    mat3 nm = nngluNormalMatrix[i];
#endif
    nnBlendPosition += (m * gl_Vertex) * w;
    nnBlendNormal += (nm * gl_Normal) * w;
#if NNGLD_OPT_TANGENT_SPACE
    nnBlendTangent += (nm * nnglaTangent) * w;
#if !NNGLD_PROF_CALC_VTX_BINORMAL
    nnBlendBinormal += (nm * nnglaBinormal) * w;
#endif
#endif
}
#endif

void main()
{
    vec3 tangent = vec3(1.0, 0.0, 0.0);
    vec3 binormal = vec3(0.0, 1.0, 0.0);
#if NNGLD_OPT_VERTEX_BLEND > 0
    nnBlendPosition = vec4(0.0);
    nnBlendNormal = vec3(0.0);
    nnBlendTangent = vec3(0.0);
    nnBlendBinormal = vec3(0.0);
#if NNGLD_OPT_VERTEX_BLEND == 1
    nnBlend(nnglaMtxIdx.x, 1.0);
#elif NNGLD_OPT_VERTEX_BLEND == 2
    nnBlend(nnglaMtxIdx.x, nnglaWeight.x);
    nnBlend(nnglaMtxIdx.y, 1.0 - nnglaWeight.x);
#elif NNGLD_OPT_VERTEX_BLEND == 3
    nnBlend(nnglaMtxIdx.x, nnglaWeight.x);
    nnBlend(nnglaMtxIdx.y, nnglaWeight.y);
    nnBlend(nnglaMtxIdx.z, 1.0 - nnglaWeight.x - nnglaWeight.y);
#else
    nnBlend(nnglaMtxIdx.x, nnglaWeight.x);
    nnBlend(nnglaMtxIdx.y, nnglaWeight.y);
    nnBlend(nnglaMtxIdx.z, nnglaWeight.z);
    nnBlend(nnglaMtxIdx.w, 1.0 - nnglaWeight.x - nnglaWeight.y - nnglaWeight.z);
#endif
    vec4 eye = nnBlendPosition;
    nnEyeNormal = nnBlendNormal;
#if NNGLD_OPT_TANGENT_SPACE
    tangent = nnBlendTangent;
#if !NNGLD_PROF_CALC_VTX_BINORMAL
    binormal = nnBlendBinormal;
#endif
#endif
#else
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
#if NNGLD_PROF_HALF_FLOAT
    // Half-float normals arrive unnormalised.
    nnEyeNormal = gl_NormalMatrix * normalize(gl_Normal);
#else
    nnEyeNormal = gl_NormalMatrix * gl_Normal;
#endif
#if NNGLD_OPT_TANGENT_SPACE
    tangent = gl_NormalMatrix * nnglaTangent;
#if !NNGLD_PROF_CALC_VTX_BINORMAL
    binormal = gl_NormalMatrix * nnglaBinormal;
#endif
#endif
#endif
#if NNGLD_PROF_RESCALE_NORMAL
    nnEyeNormal *= gl_NormalScale;
#endif
#if NNGLD_PROF_NORMALIZE_VTX_NORMAL
    nnEyeNormal = normalize(nnEyeNormal);
#endif
    nnEyePosition = eye.xyz / eye.w;
    gl_Position = gl_ProjectionMatrix * eye;
    gl_ClipVertex = eye;
    nnvPosition = nnEyePosition;
    nnvNormal = nnEyeNormal;
#if NNGLD_OPT_TANGENT_SPACE
#if NNGLD_PROF_CALC_VTX_BINORMAL
    binormal = cross(nnEyeNormal, tangent);
#endif
    nnvTangent = tangent;
    nnvBinormal = binormal;
#endif

#if NNGLD_OPT_LIGHTING
    nnVertexLights(nnEyeNormal);
    vec4 diffuse = gl_FrontMaterial.diffuse * gl_Color;
    vec3 ambient = gl_LightModel.ambient.rgb + nnLightAmbient;
    vec4 front = vec4(gl_FrontMaterial.emission.rgb + gl_FrontMaterial.ambient.rgb * ambient +
                      diffuse.rgb * nnLightDiffuse, diffuse.a);
    vec4 frontSpecular = vec4(gl_FrontMaterial.specular.rgb * nnLightSpecular, 0.0);
#if NNGLD_OPT_TWOSIDED_LIGHTING
    vec4 backDiffuse = gl_BackMaterial.diffuse * gl_Color;
    vec4 back = vec4(gl_BackMaterial.emission.rgb + gl_BackMaterial.ambient.rgb * ambient +
                     backDiffuse.rgb * nnBackLightDiffuse, backDiffuse.a);
    vec4 backSpecular = vec4(gl_BackMaterial.specular.rgb * nnBackLightSpecular, 0.0);
#else
    vec4 back = front;
    vec4 backSpecular = frontSpecular;
#endif
#if NNGLD_PROF_VTX_SPECULAR
    // Specular joins the primary colour before texturing.
    front.rgb += frontSpecular.rgb;
    back.rgb += backSpecular.rgb;
    frontSpecular = vec4(0.0);
    backSpecular = vec4(0.0);
#endif
    gl_FrontColor = front;
    gl_BackColor = back;
    gl_FrontSecondaryColor = frontSpecular;
    gl_BackSecondaryColor = backSpecular;
#else
    gl_FrontColor = gl_Color;
    gl_BackColor = gl_Color;
    gl_FrontSecondaryColor = vec4(0.0);
    gl_BackSecondaryColor = vec4(0.0);
#endif

#if NNGLD_OPT_TEX_NORMAL >= 0
    nnvTexNormal = NN_TEXCOORD(NNGLD_OPT_TEXCOORD_NORMAL, NNGLD_OPT_TEX_NORMAL);
#endif
#if NNGLD_OPT_TEX_BASE >= 0
    nnvTexBase = NN_TEXCOORD(NNGLD_OPT_TEXCOORD_BASE, NNGLD_OPT_TEX_BASE);
#endif
#if NNGLD_OPT_TEX_DECAL >= 0
    nnvTexDecal = NN_TEXCOORD(NNGLD_OPT_TEXCOORD_DECAL, NNGLD_OPT_TEX_DECAL);
#endif
#if NNGLD_OPT_TEX_DECAL2 >= 0
    nnvTexDecal2 = NN_TEXCOORD(NNGLD_OPT_TEXCOORD_DECAL2, NNGLD_OPT_TEX_DECAL2);
#endif
#if NNGLD_OPT_TEX_DECAL3 >= 0
    nnvTexDecal3 = NN_TEXCOORD(NNGLD_OPT_TEXCOORD_DECAL3, NNGLD_OPT_TEX_DECAL3);
#endif
#if NNGLD_OPT_TEX_SPECULAR >= 0
    nnvTexSpecular = NN_TEXCOORD(NNGLD_OPT_TEXCOORD_SPECULAR, NNGLD_OPT_TEX_SPECULAR);
#endif
#if NNGLD_OPT_TEX_SHININESS >= 0
    nnvTexShininess = NN_TEXCOORD(NNGLD_OPT_TEXCOORD_SHININESS, NNGLD_OPT_TEX_SHININESS);
#endif
#if NNGLD_OPT_TEX_ENVMASK >= 0
    nnvTexEnvMask = NN_TEXCOORD(NNGLD_OPT_TEXCOORD_ENVMASK, NNGLD_OPT_TEX_ENVMASK);
#endif
#if NNGLD_OPT_TEX_MODULATE >= 0
    nnvTexModulate = NN_TEXCOORD(NNGLD_OPT_TEXCOORD_MODULATE, NNGLD_OPT_TEX_MODULATE);
#endif
#if NNGLD_OPT_TEX_ADD >= 0
    nnvTexAdd = NN_TEXCOORD(NNGLD_OPT_TEXCOORD_ADD, NNGLD_OPT_TEX_ADD);
#endif
#if NNGLD_OPT_TEX_OPACITY >= 0
    nnvTexOpacity = NN_TEXCOORD(NNGLD_OPT_TEXCOORD_OPACITY, NNGLD_OPT_TEX_OPACITY);
#endif
#if NNGLD_OPT_TEX_USER1 >= 0
    nnvTexUser1 = NN_TEXCOORD(NNGLD_OPT_TEXCOORD_USER1, NNGLD_OPT_TEX_USER1);
#endif
#if NNGLD_OPT_TEX_USER2 >= 0
    nnvTexUser2 = NN_TEXCOORD(NNGLD_OPT_TEXCOORD_USER2, NNGLD_OPT_TEX_USER2);
#endif
#if NNGLD_OPT_TEX_USER3 >= 0
    nnvTexUser3 = NN_TEXCOORD(NNGLD_OPT_TEXCOORD_USER3, NNGLD_OPT_TEX_USER3);
#endif
#if NNGLD_OPT_TEX_USER4 >= 0
    nnvTexUser4 = NN_TEXCOORD(NNGLD_OPT_TEXCOORD_USER4, NNGLD_OPT_TEX_USER4);
#endif
#if NNGLD_OPT_TEX_USER5 >= 0
    nnvTexUser5 = NN_TEXCOORD(NNGLD_OPT_TEXCOORD_USER5, NNGLD_OPT_TEX_USER5);
#endif
#if NNGLD_OPT_TEX_USER6 >= 0
    nnvTexUser6 = NN_TEXCOORD(NNGLD_OPT_TEXCOORD_USER6, NNGLD_OPT_TEX_USER6);
#endif
#if NNGLD_OPT_TEX_USER7 >= 0
    nnvTexUser7 = NN_TEXCOORD(NNGLD_OPT_TEXCOORD_USER7, NNGLD_OPT_TEX_USER7);
#endif
#if NNGLD_OPT_TEX_USER8 >= 0
    nnvTexUser8 = NN_TEXCOORD(NNGLD_OPT_TEXCOORD_USER8, NNGLD_OPT_TEX_USER8);
#endif
    // Shadow matrices map eye-space positions to shadow-map coordinates.
#if NNGLD_OPT_TEX_SHADOW >= 0
    nnvShadow = nnTexMatrix(NNGLD_OPT_TEX_SHADOW, vec4(nnEyePosition, 1.0));
#endif
#if NNGLD_OPT_TEX_SHADOW2 >= 0
    nnvShadow2 = nnTexMatrix(NNGLD_OPT_TEX_SHADOW2, vec4(nnEyePosition, 1.0));
#endif

#if NNGLD_PROF_FOG_MODEL >= 0
#if NNGLD_PROF_DISTANCE_FOG
    gl_FogFragCoord = length(nnEyePosition);
#else
    gl_FogFragCoord = abs(nnEyePosition.z);
#endif
#if !NNGLD_PROF_FRAG_FOG
    float d = gl_FogFragCoord;
    // Fog models 2 and 3 are exponential and squared exponential in GL's fog
    // density; 0 and 1 (the game's) are the linear fog from GL's fog start to
    // its end that the library sets up, as the fixed-function path draws it.
#if NNGLD_PROF_FOG_MODEL == 2
    nnvFog = clamp(exp(-gl_Fog.density * d), 0.0, 1.0);
#elif NNGLD_PROF_FOG_MODEL == 3
    nnvFog = clamp(exp(-(gl_Fog.density * d) * (gl_Fog.density * d)), 0.0, 1.0);
#else
    nnvFog = clamp((gl_Fog.end - d) * gl_Fog.scale, 0.0, 1.0);
#endif
#endif
#endif
}
