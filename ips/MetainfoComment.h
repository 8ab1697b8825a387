// A comment (No Operation text) of a document or page, kept in ASCII and in
// EBCDIC. The outputs write its ASCII form; AFP output writes each comment
// as a No Operation field.
#ifndef METAINFOCOMMENT_H
#define METAINFOCOMMENT_H

#include <cstdint>

#include "DLinkedList.h"

class zorDocument;
class zorPage;

namespace de {
namespace tovi {
namespace ips {
namespace metainfo {

class Comment {
public:
    // Numbered apart from the tags' parent types.
    enum ParentType : int32_t { PARENT_NONE = 0, PARENT_DOCUMENT = 1, PARENT_PAGE = 2 };

    Comment();
    explicit Comment(const char* text);
    Comment(const unsigned char* ebcdic, long length);
    virtual ~Comment();
    Comment(const Comment&) = delete;
    Comment& operator=(const Comment&) = delete;

    // One form only, the other one kept. A null or empty argument empties
    // the whole comment: both forms go and the length becomes 0.
    void setValue(const char* text);
    void setEBCDICValue(const unsigned char* bytes, long length);
    // Both forms, the other one translated through the built-in tables; a
    // null or empty argument empties the whole comment as above.
    void setValueAll(const char* text);
    void setEBCDICValueAll(const unsigned char* bytes, long length);
    // Zero-terminated ASCII, or null.
    char* getValue() const { return value; }
    // length bytes of EBCDIC, or null.
    unsigned char* getEBCDICValue() const { return ebcdicValue; }
    void setLength(long n) { length = n; }
    long getLength() const { return length; }

    void setParentType(ParentType t) { parentType = t; }
    ParentType getParentType() const { return parentType; }
    // Each also sets the parent type.
    void setParent(zorDocument* d);
    void setParent(zorPage* p);
    // The parent when it is of the asked kind, else null; a null out is
    // ignored.
    void getParent(zorDocument** out) const;
    void getParent(zorPage** out) const;

    // The node of the parent's comment list that holds this comment.
    void setNode(de::tovi::utils::DNode<Comment>* n) { node = n; }
    de::tovi::utils::DNode<Comment>* getNode() const { return node; }

    // Null: a comment has no text form of its own.
    char* toString() const { return nullptr; }

private:
    void initInstance();
    void clear();

    char* value;
    unsigned char* ebcdicValue;
    long length;
    ParentType parentType;
    void* parent; // the zorDocument or zorPage the parent type names
    de::tovi::utils::DNode<Comment>* node;
};

} // namespace metainfo
} // namespace ips
} // namespace tovi
} // namespace de

#endif
