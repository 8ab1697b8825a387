#include "zorReferenceObject.h"

#include "zorImageObject.h"
#include "zorVisitor.h"

zorReferenceObject::zorReferenceObject()
    : object(nullptr), objectSize{0, 0}, leftTrim(0), topTrim(0), writing(false)
{
}

namespace {

// Lends a reference's placement to its target for one write and gives the
// target its own back when it goes, also when the write throws.
class Lend {
public:
    Lend(zorReferenceObject& ref, zorGraphicObject& target)
        : reference(ref), object(target), saved(target.getPlacement()),
          image(target.getType() == GOT_IMAGE ? static_cast<zorImageObject*>(&target) : nullptr),
          size{0, 0}, fullSize{0, 0}, leftTrim(0), topTrim(0), rasterized(target.hasTobeRasterized())
    {
        reference.setWritingFlag(true);
        object.setPlacement(ref.getPlacement());
        // A placement drawn from the page (in a raster block) is not
        // written again as the object: the outputs skip it as they skip
        // such an object on the page.
        if (ref.hasTobeRasterized())
            object.setRasterize(true);
        if (image == nullptr)
            return;
        size = image->getSize();
        fullSize = image->getFullImageSize();
        leftTrim = image->getLeftTrim();
        topTrim = image->getTopTrim();
        _zorFloatPoint s = ref.getObjectSize();
        // The placed picture fills the reference's area: the outputs map
        // the whole image (its full size) onto the object area.
        if (s.x != 0 || s.y != 0) {
            image->setSize(static_cast<int64_t>(s.x), static_cast<int64_t>(s.y));
            image->setFullImageSize(image->getSize());
        }
        image->setLeftTrim(ref.getLeftTrim());
        image->setTopTrim(ref.getTopTrim());
    }
    ~Lend()
    {
        object.setPlacement(saved);
        object.setRasterize(rasterized);
        if (image != nullptr) {
            image->setSize(size);
            image->setFullImageSize(fullSize);
            image->setLeftTrim(leftTrim);
            image->setTopTrim(topTrim);
        }
        reference.setWritingFlag(false);
    }
    Lend(const Lend&) = delete;
    Lend& operator=(const Lend&) = delete;

private:
    zorReferenceObject& reference;
    zorGraphicObject& object;
    zorGraphicObject::Placement saved;
    zorImageObject* image;
    tagSIZE size;
    tagSIZE fullSize;
    int leftTrim;
    int topTrim;
    bool rasterized;
};

} // namespace

void zorReferenceObject::write(zorVisitor* visitor)
{
    if (visitor == nullptr || object == nullptr || object == this || writing)
        return;
    Lend lend(*this, *object);
    object->write(visitor);
}
