// In-memory form of an HSL text: a tree of named nodes and data, each with an
// ordered list of named properties whose values keep the text they were read from.
#pragma once

#include <cstdint>

#include "toolkit/string/ml_string.h"

// Type word of a value: bits 0 to 30 the type, bit 31 set while the number
// has not yet been derived from the text.
enum : uint32_t {
    ML_HSL_DATA_S32 = 0,
    ML_HSL_DATA_F32 = 1,
    ML_HSL_DATA_STRING = 2,
    ML_HSL_DATA_PENDING = 0x80000000u,
};

enum ML_HSL_TREE_TYPE : int32_t {
    ML_HSL_TREE_TYPE_UNSET = -2,
    ML_HSL_TREE_TYPE_DATA = 0,
    ML_HSL_TREE_TYPE_SYMBOL = 1,
    ML_HSL_TREE_TYPE_ROOT = 2,
};

// One value: its text and, for numbers, the number, derived from the text
// on first use when the pending bit is set.
class MlHslData {
public:
    // Integer 0 without text.
    MlHslData();
    explicit MlHslData(int32_t value);
    explicit MlHslData(float value);
    // A string value.
    explicit MlHslData(const char* text);
    // A value of the given type word over a text (as the parser makes them).
    MlHslData(const MlString& text, uint32_t type_word);
    MlHslData(const MlHslData& other) = default;
    MlHslData& operator=(const MlHslData& other) = default;
    ~MlHslData();

    int32_t GetS32() const;
    float GetF32() const;
    // The value as HSL text: strings in double quotes, numbers as their text.
    MlString GetDataString() const;
    const MlString& GetText() const { return _text; }
    uint32_t GetTypeWord() const { return _type; }
    uint32_t GetType() const { return _type & ~ML_HSL_DATA_PENDING; }

    void _makeSureValueExistSub() const;
    void _makeSureStringExistSub() const;

private:
    mutable MlString _text;
    mutable union {
        int32_t s32;
        float f32;
    } _number;
    mutable uint32_t _type;
};
static_assert(sizeof(void*) != 4 || sizeof(MlHslData) == 12, "MlHslData is text, number, type word");

struct MlHslProperty {
    MlHslProperty() : next(nullptr) {}
    MlHslProperty(const MlHslProperty& other);
    MlHslProperty& operator=(const MlHslProperty& other);

    MlString name;
    MlHslData value;
    MlString comment;
    MlHslProperty* next;
};

class MlHslRoot;

class MlHslTree {
public:
    // A root-type node named "ROOT".
    MlHslTree();
    // A node of type t with integer data 0 and no text.
    explicit MlHslTree(ML_HSL_TREE_TYPE t);
    virtual ~MlHslTree();
    MlHslTree(const MlHslTree&) = delete;
    MlHslTree& operator=(const MlHslTree&) = delete;

    void DestroyTree();

    ML_HSL_TREE_TYPE GetType() const { return _type; }
    void SetType(ML_HSL_TREE_TYPE type) { _type = type; }
    const MlHslData& GetData() const { return _data; }
    void SetData(const MlHslData& data) { _data = data; }
    // The node's name: its data's text, made from the number when empty.
    const char* GetName() const;
    const MlString& GetComment() const { return _comment; }
    void SetComment(const MlString& comment) { _comment = comment; }
    MlHslTree* GetParent() const { return _parent; }

    MlHslTree* AddChildTree();
    MlHslTree* InsertChildTree(int n);
    MlHslTree* GetChildTree(int n) const;
    MlHslTree* GetChildTree(const char* name, int n) const;
    int GetChildSize() const;
    int GetChildSize(const char* name) const;
    MlHslTree* GetNextTree() const { return _next; }
    MlHslTree* GetNextTree(const char* name) const;
    void EraseChildTree(int n);
    void EraseChildTree(const char* name, int n);
    void AppendTree(MlHslRoot* root, int n);
    MlHslRoot* CutTree();
    MlHslRoot* DuplicateTree() const;

    void SetProperty(const MlString& name, const MlHslData& value);
    void SetProperty(const char* name, const MlHslData& value);
    const MlHslData& GetProperty(const char* name) const;
    const MlHslData& GetProperty(const char* name, const MlHslData& def) const;
    const MlHslData& GetProperty(int n) const;
    const MlHslData& GetProperty(int n, const MlHslData& def) const;
    const char* GetPropertyName(int n) const;
    int GetPropertySize() const;
    // The property list in order, for walking it without indexed lookups.
    const MlHslProperty* GetPropertyList() const { return _first_property; }
    int CheckPropertyExist(const char* name) const;
    void EraseProperty(const char* name);
    const char* GetPropertyComment(int n) const;
    const char* GetPropertyComment(const char* name) const;
    void SetPropertyComment(int n, const char* text);
    void SetPropertyComment(int n, const MlString& text);
    void SetPropertyComment(const char* name, const char* text);
    void SetPropertyComment(const char* name, const MlString& text);

    static const MlHslData _def_result;

protected:
    static void _duplicateTreeSub(MlHslTree* copy, const MlHslTree* source);

private:
    void _linkChild(MlHslTree* child, MlHslTree* before);
    void _unlink();
    MlHslProperty* _findProperty(const char* name) const;
    MlHslProperty* _findProperty(int n) const;

    ML_HSL_TREE_TYPE _type;
    MlHslData _data;
    MlString _comment;
    MlHslTree* _next;
    MlHslTree* _prev;
    MlHslTree* _parent;
    MlHslTree* _first_child;
    MlHslTree* _last_child;
    MlHslProperty* _first_property;
};

class MlHslRoot : public MlHslTree {
public:
    MlHslRoot() = default;
    ~MlHslRoot() override;

    // A deep copy of this root: its type, data, properties and children.
    MlHslRoot* CreateClone() const;
};
