// Materials and vertex lists built in memory for the shader profile, header
// and binding tests, and the standard shader texts of the data tree.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/DrawObj/nnobject.h"
#include "model/Shader/nnshader.h"
#include "tests/common/test_env.h"

namespace nntest {

// Short form of one texture descriptor. The constructor below copies type whole into the
// descriptor, so it may carry bits above the kind bits.
struct StdTexture {
    uint32_t type;
    int32_t coord;
    float level;
};

// A standard-shader material with its colour record and texture descriptors.
class StdMaterial {
public:
    StdMaterial(uint32_t flag, std::initializer_list<StdTexture> textures, uint32_t user = 0,
                int32_t user_profile = -1)
    {
        color.specular = {0.5f, 0.5f, 0.5f, 1.0f};
        color.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        color.level = 1.0f;
        color.shininess = 16.0f;
        for (const StdTexture& t : textures) {
            NNS_TEXMAP_STDSHADER_DESC d = {};
            d.type = t.type;
            d.coord_source = t.coord;
            d.level = t.level;
            tex.push_back(d);
            // Only the low 20 bits are gathered here; higher type bits, such as a normal map's
            // variant, stay in the descriptor alone.
            desc.tex_kinds |= t.type & 0xFFFFF;
        }
        desc.flag = flag;
        desc.user = user;
        desc.color = &color;
        desc.texdesc_count = static_cast<int32_t>(tex.size());
        // Taken after the loop because push_back may move the vector's storage. An empty list
        // gives a null pointer with a count of 0.
        desc.texdesc = tex.empty() ? nullptr : tex.data();
        ptr.type = NNE_MATERIALTYPE_STDSHADER;
        // A negative number means no user profile. Profile 0 still sets the type bit, so the two
        // cases stay distinct.
        if (user_profile >= 0) {
            ptr.type |= NNE_MATERIALTYPE_USER_PROFILE;
            desc.user_profile = static_cast<uint32_t>(user_profile);
        }
        ptr.material = &desc;
    }
    // ptr points at desc, and desc points at color and at the storage of tex. A copied object
    // would still point into its source, so copying is ruled out.
    StdMaterial(const StdMaterial&) = delete;
    StdMaterial& operator=(const StdMaterial&) = delete;

    // Tests change the colour after construction. That works because desc holds its address, so
    // the next derivation reads the new values.
    NNS_MATERIAL_COLOR color = {};
    NNS_MATERIAL_STDSHADER_DESC desc = {};
    std::vector<NNS_TEXMAP_STDSHADER_DESC> tex;
    NNS_MATERIALPTR ptr = {};
};

struct FixedTexture {
    uint32_t type;
    uint32_t env_mode;
};

// A fixed-function material.
class FixedMaterial {
public:
    FixedMaterial(uint32_t flag, std::initializer_list<FixedTexture> textures)
    {
        // Specular, level and shininess keep the zeros of the member initialiser, unlike in
        // StdMaterial.
        color.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        for (const FixedTexture& t : textures) {
            NNS_TEXMAP_DESC d = {};
            d.type = t.type;
            d.env_mode = t.env_mode;
            tex.push_back(d);
        }
        desc.flag = flag;
        desc.color = &color;
        desc.texdesc_count = static_cast<int32_t>(tex.size());
        desc.texdesc = tex.empty() ? nullptr : tex.data();
        ptr.type = NNE_MATERIALTYPE_GLDESC;
        ptr.material = &desc;
    }
    FixedMaterial(const FixedMaterial&) = delete;
    FixedMaterial& operator=(const FixedMaterial&) = delete;

    NNS_MATERIAL_COLOR color = {};
    NNS_MATERIAL_GLDESC desc = {};
    std::vector<NNS_TEXMAP_DESC> tex;
    NNS_MATERIALPTR ptr = {};
};

// A GL vertex list whose arrays have the given kinds and component counts.
class GLVertexList {
public:
    // format is stored as given and not computed from the arrays, so a test can build a list whose
    // format lacks a kind that its arrays contain. The parameter hides the member of the same
    // name, hence this-> in the body.
    GLVertexList(uint32_t format, std::initializer_list<std::pair<uint32_t, int32_t>> arrays)
    {
        for (const auto& a : arrays) {
            NNS_VTXARRAY_GL_DESC d = {};
            d.type = a.first;
            d.size = a.second;
            this->arrays.push_back(d);
        }
        desc.type = format;
        desc.array_count = static_cast<int32_t>(this->arrays.size());
        desc.arrays = this->arrays.empty() ? nullptr : this->arrays.data();
        ptr.type = NNE_VTXLISTTYPE_GL;
        ptr.vtxlist = &desc;
    }
    GLVertexList(const GLVertexList&) = delete;
    GLVertexList& operator=(const GLVertexList&) = delete;

    std::vector<NNS_VTXARRAY_GL_DESC> arrays;
    NNS_VTXLIST_GL_DESC desc = {};
    NNS_VTXLISTPTR ptr = {};
};

inline bool readStdShaderText(const char* name, std::string* text)
{
    return testenv::readFile(testenv::sourceDir() + "/fs/shader/" + name, text);
}

inline bool sameName(const NNS_SHADER_NAME& a, const NNS_SHADER_NAME& b)
{
    return nnCompareShaderName(&a, &b) == 0;
}

}  // namespace nntest
