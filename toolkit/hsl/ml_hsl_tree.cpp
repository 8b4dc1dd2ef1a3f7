// HSL tree nodes, their properties and their lazily converted values.
#include "toolkit/hsl/ml_hsl_tree.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Returned by reference from the GetProperty overloads that take no default, so it has to outlive
// the lookups; being static, it belongs to no node and is shared by all trees.
const MlHslData MlHslTree::_def_result("");

MlHslData::MlHslData() : _type(ML_HSL_DATA_S32)
{
    _number.s32 = 0;
}

MlHslData::MlHslData(int32_t value) : _type(ML_HSL_DATA_S32)
{
    _number.s32 = value;
}

MlHslData::MlHslData(float value) : _type(ML_HSL_DATA_F32)
{
    _number.f32 = value;
}

MlHslData::MlHslData(const char* text) : _text(text), _type(ML_HSL_DATA_STRING)
{
    _number.s32 = 0;
}

// Takes the type word as it stands. With the pending bit set, the zero below is a placeholder
// until GetS32 or GetF32 converts the text.
MlHslData::MlHslData(const MlString& text, uint32_t type_word) : _text(text), _type(type_word)
{
    _number.s32 = 0;
}

MlHslData::~MlHslData()
{
}

// Truncates toward zero; values outside the integer range saturate and a
// NaN gives 0 rather than an undefined conversion.
static int32_t _mlHslFloatToS32(float f)
{
    // NaN compares false with everything, so both range tests below would let it through to the
    // cast.
    if (std::isnan(f)) {
        return 0;
    }
    // INT32_MAX has no exact float form, so the test uses 2^31, the first float above the range.
    // 3e9 gives 2147483647.
    if (f >= 2147483648.0f) {
        return INT32_MAX;
    }
    // The comparison is strict because -2^31 is itself a valid int32_t and converts exactly.
    if (f < -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(f);
}

void MlHslData::_makeSureValueExistSub() const
{
    // The bit goes first so that the comparisons below see the bare type. The text is kept, so a
    // number read as "1.50" is still written back as "1.50" after its value has been used.
    _type &= ~ML_HSL_DATA_PENDING;
    if (_type == ML_HSL_DATA_S32) {
        _number.s32 = atoi(_text.GetText());
    } else if (_type == ML_HSL_DATA_F32) {
        _number.f32 = static_cast<float>(atof(_text.GetText()));
    }
}

void MlHslData::_makeSureStringExistSub() const
{
    // Compares the whole type word, so a value still marked pending is left alone: its number has
    // not been derived yet and must not be turned into text. A float 1.5 becomes "1.500000".
    if (_type == ML_HSL_DATA_S32) {
        _text.Format("%d", _number.s32);
    } else if (_type == ML_HSL_DATA_F32) {
        _text.Format("%f", static_cast<double>(_number.f32));
    }
}

int32_t MlHslData::GetS32() const
{
    // The conversion runs once, on the first numeric read. It changes mutable members, so even
    // this const getter writes to the object, which matters if threads share a value.
    if (_type & ML_HSL_DATA_PENDING) {
        _makeSureValueExistSub();
    }
    switch (_type) {
    case ML_HSL_DATA_S32:
        return _number.s32;
    case ML_HSL_DATA_F32:
        return _mlHslFloatToS32(_number.f32);
    case ML_HSL_DATA_STRING:
        // A string is converted again on each call and the number is not stored. atoi stops at the
        // first character that does not fit, so "12abc" gives 12.
        return atoi(_text.GetText());
    default:
        return 0;
    }
}

float MlHslData::GetF32() const
{
    if (_type & ML_HSL_DATA_PENDING) {
        _makeSureValueExistSub();
    }
    switch (_type) {
    case ML_HSL_DATA_S32:
        return static_cast<float>(_number.s32);
    case ML_HSL_DATA_F32:
        return _number.f32;
    case ML_HSL_DATA_STRING:
        return static_cast<float>(atof(_text.GetText()));
    default:
        return 0.0f;
    }
}

MlString MlHslData::GetDataString() const
{
    // Values constructed from a number have no text yet; it is made here and cached. Existing text
    // is returned as it was read, not reformatted from the number.
    if (_text.IsEmpty()) {
        _makeSureStringExistSub();
    }
    if (GetType() == ML_HSL_DATA_STRING) {
        MlString quoted;
        quoted.Format("\"%s\"", _text.GetText());
        return quoted;
    }
    return _text;
}

// The copy starts unlinked. Sharing next would put the same followers in two lists, and both trees
// would delete them.
MlHslProperty::MlHslProperty(const MlHslProperty& other)
    : name(other.name), value(other.value), comment(other.comment), next(nullptr)
{
}

MlHslProperty& MlHslProperty::operator=(const MlHslProperty& other)
{
    name = other.name;
    value = other.value;
    comment = other.comment;
    next = nullptr;
    return *this;
}

MlHslTree::MlHslTree()
    : _type(ML_HSL_TREE_TYPE_ROOT), _data("ROOT"), _next(nullptr), _prev(nullptr), _parent(nullptr),
      _first_child(nullptr), _last_child(nullptr), _first_property(nullptr)
{
}

MlHslTree::MlHslTree(ML_HSL_TREE_TYPE t)
    : _type(t), _next(nullptr), _prev(nullptr), _parent(nullptr), _first_child(nullptr), _last_child(nullptr),
      _first_property(nullptr)
{
}

// Deletes the whole subtree by recursion, so stack use grows with the depth of the tree. Because
// the node also unlinks itself from its parent, a plain delete of a child is enough to remove it.
MlHslTree::~MlHslTree()
{
    MlHslTree* child = _first_child;
    while (child != nullptr) {
        // Read before the delete: the child's destructor clears its links and moves this node's
        // _first_child on.
        MlHslTree* next = child->_next;
        delete child;
        child = next;
    }
    _unlink();
    MlHslProperty* property = _first_property;
    while (property != nullptr) {
        MlHslProperty* next = property->next;
        delete property;
        property = next;
    }
    _first_property = nullptr;
}

MlHslRoot::~MlHslRoot()
{
}

void MlHslTree::DestroyTree()
{
    // The node must come from new, and the caller's pointer is dead afterwards.
    delete this;
}

// Takes the node out of its parent's child list.
void MlHslTree::_unlink()
{
    // Without a predecessor the node is the parent's first child, so the parent's head pointer
    // moves instead; the tail below works the same way. A node with no parent and no siblings
    // passes through unchanged.
    if (_prev != nullptr) {
        _prev->_next = _next;
    } else if (_parent != nullptr) {
        _parent->_first_child = _next;
    }
    if (_next != nullptr) {
        _next->_prev = _prev;
    } else if (_parent != nullptr) {
        _parent->_last_child = _prev;
    }
    // Cleared links make a second call harmless and leave the node in the state _linkChild
    // expects.
    _next = nullptr;
    _prev = nullptr;
    _parent = nullptr;
}

// Links an unlinked node into the child list in front of `before` (at the
// end when before is null).
void MlHslTree::_linkChild(MlHslTree* child, MlHslTree* before)
{
    child->_parent = this;
    child->_next = before;
    // Here before must be null or a child of this node. With children A and C and before = C, the
    // new node gets A as predecessor and C as successor; with null it goes behind _last_child.
    child->_prev = before ? before->_prev : _last_child;
    if (child->_prev != nullptr) {
        child->_prev->_next = child;
    } else {
        _first_child = child;
    }
    if (before != nullptr) {
        before->_prev = child;
    } else {
        _last_child = child;
    }
}

// The pointer refers to text held in the node's data, so it is good until the data is replaced or
// the node deleted. A node holding the integer 42 is named "42", and a freshly added child, whose
// data is integer 0, is named "0".
const char* MlHslTree::GetName() const
{
    if (_data.GetText().IsEmpty()) {
        _data._makeSureStringExistSub();
    }
    return _data.GetText().GetText();
}

MlHslTree* MlHslTree::AddChildTree()
{
    MlHslTree* child = new MlHslTree(ML_HSL_TREE_TYPE_UNSET);
    _linkChild(child, nullptr);
    return child;
}

// Zero or a negative n inserts at the front. An n past the end makes GetChildTree return null,
// which _linkChild takes as the end of the list.
MlHslTree* MlHslTree::InsertChildTree(int n)
{
    MlHslTree* child = new MlHslTree(ML_HSL_TREE_TYPE_UNSET);
    _linkChild(child, n <= 0 ? _first_child : GetChildTree(n));
    return child;
}

MlHslTree* MlHslTree::GetChildTree(int n) const
{
    if (n < 0) {
        return nullptr;
    }
    MlHslTree* child = _first_child;
    for (; child != nullptr && n > 0; n--) {
        child = child->_next;
    }
    return child;
}

MlHslTree* MlHslTree::GetChildTree(const char* name, int n) const
{
    if (name == nullptr || n < 0) {
        return nullptr;
    }
    for (MlHslTree* child = _first_child; child != nullptr; child = child->_next) {
        // The count drops only on a name match, because && skips n-- otherwise. With n = 1 the
        // first match lowers it to 0 and the second match is returned.
        if (strcmp(child->GetName(), name) == 0 && n-- == 0) {
            return child;
        }
    }
    return nullptr;
}

int MlHslTree::GetChildSize() const
{
    int count = 0;
    for (MlHslTree* child = _first_child; child != nullptr; child = child->_next) {
        count++;
    }
    return count;
}

int MlHslTree::GetChildSize(const char* name) const
{
    if (name == nullptr) {
        return 0;
    }
    int count = 0;
    for (MlHslTree* child = _first_child; child != nullptr; child = child->_next) {
        if (strcmp(child->GetName(), name) == 0) {
            count++;
        }
    }
    return count;
}

// Looks only behind this node. Starting from GetChildTree(name, 0) and repeating this call visits
// all children of that name in order.
MlHslTree* MlHslTree::GetNextTree(const char* name) const
{
    if (name == nullptr) {
        return nullptr;
    }
    for (MlHslTree* sibling = _next; sibling != nullptr; sibling = sibling->_next) {
        if (strcmp(sibling->GetName(), name) == 0) {
            return sibling;
        }
    }
    return nullptr;
}

void MlHslTree::EraseChildTree(int n)
{
    // The child's destructor unlinks it and frees its subtree; a missing child gives null, which
    // delete ignores. Later siblings move down by one index.
    delete GetChildTree(n);
}

void MlHslTree::EraseChildTree(const char* name, int n)
{
    delete GetChildTree(name, n);
}

// Moves the children of root in front of child n and then deletes root, so the caller must not use
// root after a successful call. When the move is refused, root is left untouched and still belongs
// to the caller.
void MlHslTree::AppendTree(MlHslRoot* root, int n)
{
    if (root == nullptr) {
        return;
    }
    // Moving a tree into itself or into one of its own nodes would make a
    // cycle and delete the destination.
    for (const MlHslTree* node = this; node != nullptr; node = node->_parent) {
        if (node == root) {
            return;
        }
    }
    // Found once, before anything moves. Inserting each node in front of the same sibling keeps
    // their order: A, B with X, Y at n = 1 becomes A, X, Y, B.
    MlHslTree* before = n <= 0 ? _first_child : GetChildTree(n);
    while (root->_first_child != nullptr) {
        MlHslTree* child = root->_first_child;
        child->_unlink();
        _linkChild(child, before);
    }
    delete root;
}

// Detaches this node with its subtree and hands it over under a new root, which the caller then
// owns. The former parent no longer deletes it.
MlHslRoot* MlHslTree::CutTree()
{
    _unlink();
    MlHslRoot* root = new MlHslRoot();
    root->_linkChild(this, nullptr);
    return root;
}

void MlHslTree::_duplicateTreeSub(MlHslTree* copy, const MlHslTree* source)
{
    copy->_type = source->_type;
    copy->_data = source->_data;
    // Points at the link to fill next, so properties are appended in order without searching for
    // the end. The copy must be a fresh node, since an existing property list would be
    // overwritten.
    MlHslProperty** tail = &copy->_first_property;
    for (const MlHslProperty* p = source->_first_property; p != nullptr; p = p->next) {
        *tail = new MlHslProperty(*p);
        tail = &(*tail)->next;
    }
    for (const MlHslTree* child = source->_first_child; child != nullptr; child = child->_next) {
        _duplicateTreeSub(copy->AddChildTree(), child);
    }
}

// The copy hangs as a single child below the new root, the same shape CutTree returns, so
// AppendTree can insert it elsewhere. CreateClone instead copies onto the new root itself.
MlHslRoot* MlHslTree::DuplicateTree() const
{
    MlHslRoot* root = new MlHslRoot();
    _duplicateTreeSub(root->AddChildTree(), this);
    return root;
}

MlHslRoot* MlHslRoot::CreateClone() const
{
    MlHslRoot* root = new MlHslRoot();
    _duplicateTreeSub(root, this);
    return root;
}

MlHslProperty* MlHslTree::_findProperty(const char* name) const
{
    if (name == nullptr) {
        return nullptr;
    }
    for (MlHslProperty* p = _first_property; p != nullptr; p = p->next) {
        if (strcmp(p->name.GetText(), name) == 0) {
            return p;
        }
    }
    return nullptr;
}

MlHslProperty* MlHslTree::_findProperty(int n) const
{
    MlHslProperty* p = _first_property;
    for (; p != nullptr && n > 0; n--) {
        p = p->next;
    }
    return p;
}

// Replacing a value keeps the property's position and comment. Since a known name is reused, this
// method adds no duplicates, and lookups by name can stop at the first match.
void MlHslTree::SetProperty(const MlString& name, const MlHslData& value)
{
    // Walks the links rather than the nodes. If no name matches, link ends on the null pointer
    // that closes the list, which is where the new property is hung, even in an empty list.
    MlHslProperty** link = &_first_property;
    for (; *link != nullptr; link = &(*link)->next) {
        if ((*link)->name == name) {
            (*link)->value = value;
            return;
        }
    }
    MlHslProperty* property = new MlHslProperty();
    property->name = name;
    property->value = value;
    *link = property;
}

void MlHslTree::SetProperty(const char* name, const MlHslData& value)
{
    SetProperty(MlString(name), value);
}

const MlHslData& MlHslTree::GetProperty(const char* name) const
{
    return GetProperty(name, _def_result);
}

// Returns a reference, not a copy: to the stored value, which lasts until the property is erased
// or the node deleted, or to def. A temporary passed as def is gone at the end of the calling
// expression, so copy the result if it must live longer.
const MlHslData& MlHslTree::GetProperty(const char* name, const MlHslData& def) const
{
    MlHslProperty* p = _findProperty(name);
    return p ? p->value : def;
}

const MlHslData& MlHslTree::GetProperty(int n) const
{
    return GetProperty(n, _def_result);
}

const MlHslData& MlHslTree::GetProperty(int n, const MlHslData& def) const
{
    MlHslProperty* p = _findProperty(n);
    return p ? p->value : def;
}

// Null past the last property. Each indexed lookup walks from the head, so long lists are better
// read through GetPropertyList.
const char* MlHslTree::GetPropertyName(int n) const
{
    MlHslProperty* p = _findProperty(n);
    return p ? p->name.GetText() : nullptr;
}

int MlHslTree::GetPropertySize() const
{
    int count = 0;
    for (MlHslProperty* p = _first_property; p != nullptr; p = p->next) {
        count++;
    }
    return count;
}

int MlHslTree::CheckPropertyExist(const char* name) const
{
    return _findProperty(name) != nullptr;
}

void MlHslTree::EraseProperty(const char* name)
{
    if (name == nullptr) {
        return;
    }
    // Holding the link that leads to the property lets the first one be removed like any other,
    // without a special case for _first_property.
    for (MlHslProperty** link = &_first_property; *link != nullptr; link = &(*link)->next) {
        if (strcmp((*link)->name.GetText(), name) == 0) {
            MlHslProperty* gone = *link;
            *link = gone->next;
            delete gone;
            return;
        }
    }
}

const char* MlHslTree::GetPropertyComment(int n) const
{
    // A negative index is turned away here because _findProperty(int) would answer it with the
    // first property.
    MlHslProperty* p = n < 0 ? nullptr : _findProperty(n);
    return p ? p->comment.GetText() : nullptr;
}

const char* MlHslTree::GetPropertyComment(const char* name) const
{
    MlHslProperty* p = _findProperty(name);
    return p ? p->comment.GetText() : nullptr;
}

void MlHslTree::SetPropertyComment(int n, const char* text)
{
    SetPropertyComment(n, MlString(text));
}

void MlHslTree::SetPropertyComment(int n, const MlString& text)
{
    // A comment needs an existing property; if there is none, the text is dropped and no property
    // is created.
    MlHslProperty* p = n < 0 ? nullptr : _findProperty(n);
    if (p != nullptr) {
        p->comment = text;
    }
}

void MlHslTree::SetPropertyComment(const char* name, const char* text)
{
    SetPropertyComment(name, MlString(text));
}

void MlHslTree::SetPropertyComment(const char* name, const MlString& text)
{
    MlHslProperty* p = _findProperty(name);
    if (p != nullptr) {
        p->comment = text;
    }
}
