// Content blocks writing their tagged structure: the paragraph, list, table
// and illustration shapes that the objects' marks and elements give.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vmrRecordingVisitor.h"
#include "zorContentBlock.h"
#include "zorTextObject.h"

namespace {

typedef std::vector<std::string> Lines;

// An object's tag: its id, mark (bits 8-23) and element (bits 0-7).
struct Tag {
    // An id of -1 marks an object that counts towards its group but adds no id to the list written
    // in brackets.
    long id;
    unsigned mark;
    unsigned element;
};

// One table row: the kind of block, the tags of its objects in order, and the calls the recording
// visitor must have noted after the block is written.
struct Case {
    const char* name;
    unsigned type;
    std::vector<Tag> tags;
    Lines expected;
};

const unsigned B = zorContentBlock::MARK_BEGIN;
const unsigned E = zorContentBlock::MARK_END;
const unsigned M = zorContentBlock::ELEMENT_MARKED;

TEST(zorContentBlock, WritesTheStructureOfItsKind)
{
    // An expected line names the kind, the number of objects and, in brackets, their distinct ids.
    // Thus ids 2, 2 and -1 become "P 3 [2]". Without marks a change of id or element starts a new
    // paragraph; BEGIN and END group objects explicitly. In the table, object 4 has no cell mark
    // and joins the cell of object 3, while object 5 carries one and opens the next cell. An
    // unknown kind still gets its outer begin and end, but type 0 or an empty block writes
    // nothing.
    const Case cases[] = {
        {"paragraphs by level and by marks", zorContentBlock::CB_PARAGRAPH,
         {{1, 0, 4}, {2, 0, 1}, {2, 0, 1}, {-1, 0, 1}, {3, B, 1}, {3, E, 1}, {4, 0, 1}},
         {"writeBeginContentBlock",
          "tagBeginParagraph", "tagParagraphObjects H1 1 [1]", "tagEndParagraph",
          "tagBeginParagraph", "tagParagraphObjects P 3 [2]", "tagEndParagraph",
          "tagBeginParagraph", "tagParagraphObjects P 2 [3]", "tagEndParagraph",
          "tagBeginParagraph", "tagParagraphObjects P 1 [4]", "tagEndParagraph",
          "writeEndContentBlock"}},
        {"list items with labels", zorContentBlock::CB_LIST,
         {{1, B | zorContentBlock::MARK_LABEL_BEGIN | zorContentBlock::MARK_LABEL_END, M}, {2, E, 0},
          {3, B | zorContentBlock::MARK_LABEL_BEGIN, M}, {3, zorContentBlock::MARK_LABEL_END, M}, {4, E, 0}},
         {"writeBeginContentBlock", "tagBeginList",
          "tagBeginListItem", "tagListItemObjects Lbl 1 [1]", "tagListItemObjects LBody 1 [2]", "tagEndListItem",
          "tagBeginListItem", "tagListItemObjects Lbl 2 [3]", "tagListItemObjects LBody 1 [4]", "tagEndListItem",
          "tagEndList", "writeEndContentBlock"}},
        {"table with a header row, cells and a footer", zorContentBlock::CB_TABLE,
         {{1, B | zorContentBlock::MARK_HEADER_BEGIN, M}, {2, zorContentBlock::MARK_CELL | E | zorContentBlock::MARK_HEADER_END, M},
          {3, B, 0}, {4, 0, 0}, {5, zorContentBlock::MARK_CELL | E, 0},
          {6, B | E | zorContentBlock::MARK_FOOTER_BEGIN | zorContentBlock::MARK_FOOTER_END, M}},
         {"writeBeginContentBlock", "tagBeginTable",
          "tagBeginTableHeader", "tagBeginTableRow", "tagTableCellObjects header 1 [1]",
          "tagTableCellObjects header 1 [2]", "tagEndTableRow", "tagEndTableHeader",
          "tagBeginTableBody", "tagBeginTableRow", "tagTableCellObjects 2 [3,4]", "tagTableCellObjects 1 [5]",
          "tagEndTableRow", "tagEndTableBody",
          "tagBeginTableFooter", "tagBeginTableRow", "tagTableCellObjects 1 [6]", "tagEndTableRow",
          "tagEndTableFooter", "tagEndTable", "writeEndContentBlock"}},
        {"illustration", zorContentBlock::CB_ILLUSTRATION,
         {{9, B, 1}, {-1, E, 1}, {10, 0, 1}},
         {"writeBeginContentBlock", "tagBeginIllustration", "tagIllustrationObjects Figure 2 [9]",
          "tagIllustrationObjects Figure 1 [10]", "tagEndIllustration", "writeEndContentBlock"}},
        {"unknown kind", 7, {{1, 0, 1}}, {"writeBeginContentBlock", "writeEndContentBlock"}},
        {"type 0", zorContentBlock::CB_NONE, {{1, 0, 1}}, {}},
        {"no records", zorContentBlock::CB_PARAGRAPH, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The block is given plain pointers, and this vector owns the objects. It is declared
        // before the block, so the block is destroyed first. Growth of the vector moves only the
        // owning pointers and leaves the objects where they are.
        std::vector<std::unique_ptr<zorTextObject>> objects;
        zorContentBlock block;
        block.setType(c.type);
        for (const Tag& t : c.tags) {
            objects.emplace_back(new zorTextObject());
            objects.back()->setTagId(t.id);
            // The block type fills the top byte, the mark the two middle bytes and the element the
            // lowest byte.
            objects.back()->setTagClassificationId((c.type << 24) | (t.mark << 8) | t.element);
            block.addObject(objects.back().get(), objects.size());
        }
        vmrRecordingVisitor visitor;
        block.write(&visitor);
        EXPECT_EQ(c.expected, visitor.lines);
        // The visitor must not be left pointing at the block once writing is over.
        EXPECT_EQ(nullptr, visitor.getCurrentContentBlock());
    }
}

TEST(zorContentBlock, RecordedTagIdsGoBackBeforeWriting)
{
    zorTextObject text;
    text.setTagId(5);
    text.setTagClassificationId(0x01000001);
    zorContentBlock block;
    block.setType(zorContentBlock::CB_PARAGRAPH);
    // The id and classification are recorded at this moment. The changes made below would
    // otherwise turn the output into a heading with id 99, since element 4 is written as H1.
    block.addObject(&text, 1);
    text.setTagId(99);
    text.setTagClassificationId(0x01000004);
    vmrRecordingVisitor visitor;
    block.write(&visitor);
    EXPECT_EQ(5, text.getTagId());
    EXPECT_EQ(0x01000001u, text.getTagClassificationId());
    // The first two lines are the start of the block and of the paragraph, so index 2 is the first
    // line about objects.
    EXPECT_EQ("tagParagraphObjects P 1 [5]", visitor.lines[2]);
}

TEST(zorContentBlock, DeletedAndRemovedObjectsArePassedOver)
{
    zorTextObject kept, removed;
    auto* deleted = new zorTextObject();
    for (zorTextObject* t : {&kept, &removed, deleted}) {
        t->setTagId(&kept == t ? 5 : 6);
        t->setTagClassificationId(0x01000001);
    }
    zorContentBlock block;
    block.setType(zorContentBlock::CB_PARAGRAPH);
    // Objects are added out of order, and the second argument gives the position of each.
    block.addObject(deleted, 3);
    block.addObject(&kept, 1);
    block.addObject(&removed, 2);
    // The block still had this object on its list. Writing must pass over it without using the
    // freed memory.
    delete deleted;
    removed.setRemove(true);
    // The id is changed after it was recorded. It must still be 7 after writing, because recorded
    // values are put back only for objects that are written.
    removed.setTagId(7);
    vmrRecordingVisitor visitor;
    block.write(&visitor);
    // Stops the test here if too few lines were written, since the next check reads index 2.
    ASSERT_LE(3u, visitor.lines.size());
    EXPECT_EQ("tagParagraphObjects P 1 [5]", visitor.lines[2]);
    EXPECT_EQ(7, removed.getTagId());
    // Nothing of the block is left to write: no empty structure.
    kept.setRemove(true);
    vmrRecordingVisitor none;
    block.write(&none);
    EXPECT_TRUE(none.lines.empty());
}

} // namespace
