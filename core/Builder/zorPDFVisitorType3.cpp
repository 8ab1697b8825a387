// zorPDFVisitor: text of a Type 3 font of PDF input written in a Type 3
// font of the input's own procedures: the same content streams, matrix,
// box, widths, glyph names and resources (the objects they reach copied
// with them), so a reader draws what it draws of the input. The text layer
// is the one the input's reading gave its codes.
//
// The text is set at its size in points along its rotation. What the
// input's text and page matrices do beyond that (a page or text space
// flipped upside down, a text matrix that stretches one way) goes into the
// matrix of a variant of the font, so the glyphs stand as the input draws
// them; the advances stay those of the input.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zorAFPFont.h"
#include "zorCoordinateSystem.h"
#include "zorPDFVisitor.h"
#include "zorTextObject.h"
#include "zorType3FontRepresentation.h"

namespace {

// Variants of one font a document may need before its text goes the way
// of the glyph images instead.
const size_t MAX_VARIANTS = 16;

std::string number(double v) { return zorType3Procedures::numberText(v); }

// One font of the output made of a Type 3 font of the input.
struct OwnType3Font {
    // The input's font, kept while its procedures are referred to here.
    std::shared_ptr<const zorType3Procedures> input;
    std::string name;
    std::string matrix, bbox, widths;
    std::vector<uint16_t> measured; // thousandths of the size, as the library measures
    std::vector<int32_t> unicodes;
    std::string differences;
    std::vector<_zpdf_char_entry> procedures;
    // Procedures whose advance is set to the font's width of their glyph.
    std::vector<std::string> aligned;
    std::vector<_zpdf_type3_object> objects;
    _zpdf_type3_own own = {};
};

// The procedure with the advance its d0 or d1 sets made `width` (glyph
// space), into `out`; false where it sets that advance already or sets none.
// Its readers place the glyph by the font's Widths, which PDF/A holds to
// the procedure's own.
bool withAdvance(const std::string& procedure, double width, std::string* out)
{
    size_t at = 0;
    std::vector<std::pair<size_t, size_t>> operands;
    while (at < procedure.size() && operands.size() <= 6) {
        while (at < procedure.size() && std::isspace(static_cast<unsigned char>(procedure[at])))
            ++at;
        if (at < procedure.size() && procedure[at] == '%') {
            while (at < procedure.size() && procedure[at] != '\n' && procedure[at] != '\r')
                ++at;
            continue;
        }
        const size_t start = at;
        while (at < procedure.size() && !std::isspace(static_cast<unsigned char>(procedure[at])) &&
               std::strchr("%/[]<>()", procedure[at]) == nullptr)
            ++at;
        if (at == start)
            return false;
        const std::string token = procedure.substr(start, at - start);
        if (token == "d0" || token == "d1") {
            if (operands.size() != (token == "d0" ? 2u : 6u))
                return false;
            char* end = nullptr;
            const std::string first = procedure.substr(operands[0].first, operands[0].second);
            const double own = std::strtod(first.c_str(), &end);
            if (end == first.c_str() || *end != '\0' || number(own) == number(width))
                return false;
            *out = procedure.substr(0, operands[0].first) + number(width) +
                   procedure.substr(operands[0].first + operands[0].second);
            return true;
        }
        operands.emplace_back(start, at - start);
    }
    return false;
}

} // namespace

class zorPDFType3Fonts {
public:
    // By the input's font and the matrix of the variant.
    std::map<std::pair<const zorType3Procedures*, std::string>, std::unique_ptr<OwnType3Font>> fonts;
    std::map<const zorType3Procedures*, size_t> variants;
};

// The residual of the input's glyph placement beyond a size and a rotation:
// text space of the input (size, horizontal scaling, text matrix, CTM, the
// device turned back to points upwards) against the output's (size and
// horizontal scaling along the rotation). Null matrix when the text gives
// none to judge by.
double zorPDFVisitor::inputScalingOf(zorTextObject* text)
{
    const double th = pageScalingOf(text);
    const double* tm = text->getTextMatrix();
    const double* ctm = text->getCTM();
    if (tm == nullptr || ctm == nullptr)
        return th;
    // What the text matrix widens or narrows by itself: its baseline's unit
    // against its height on the page, as the input reading takes it.
    const double along = std::hypot(tm[0] * ctm[0] + tm[1] * ctm[2], tm[0] * ctm[1] + tm[1] * ctm[3]);
    const double up = std::hypot(tm[2] * ctm[0] + tm[3] * ctm[2], tm[2] * ctm[1] + tm[3] * ctm[3]);
    const double stretch = along / up;
    return std::isfinite(stretch) && stretch >= 1e-3 && stretch <= 1e3 && std::fabs(stretch - 1) >= 1e-4 ? th / stretch
                                                                                                        : th;
}

bool zorPDFVisitor::type3Residual(zorTextObject* text, double size, double rotation, double k[4])
{
    const double* tm = text->getTextMatrix();
    const double* ctm = text->getCTM();
    const double resolution = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0;
    const double tfs = text->getFontSize();
    if (tm == nullptr || ctm == nullptr || !(size > 0) || tfs == 0)
        return false;
    // The page's own Tz: the text's horizontal scaling holds what the text
    // matrix widens or narrows by itself too, which stays in k here.
    const double tz = inputScalingOf(text);
    // [tfs*tz 0; 0 tfs] x Tm x CTM x [72/r 0; 0 -72/r], rows as points.
    double m[4] = {tfs * tz * tm[0], tfs * tz * tm[1], tfs * tm[2], tfs * tm[3]};
    double n[4] = {m[0] * ctm[0] + m[1] * ctm[2], m[0] * ctm[1] + m[1] * ctm[3], m[2] * ctm[0] + m[3] * ctm[2],
                   m[2] * ctm[1] + m[3] * ctm[3]};
    const double toPoints = 72.0 / resolution;
    n[0] *= toPoints;
    n[2] *= toPoints;
    n[1] *= -toPoints;
    n[3] *= -toPoints;
    // Times the turn back by the rotation and the output's size and scaling.
    const double r = rotation * M_PI / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    const double back[4] = {c, -s, s, c};
    const double p[4] = {n[0] * back[0] + n[1] * back[2], n[0] * back[1] + n[1] * back[3],
                         n[2] * back[0] + n[3] * back[2], n[2] * back[1] + n[3] * back[3]};
    k[0] = p[0] / (size * tz);
    k[1] = p[1] / size;
    k[2] = p[2] / (size * tz);
    k[3] = p[3] / size;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(k[i]))
            return false;
    return true;
}

bool zorPDFVisitor::writeTextUsingType3Procedures(zorTextObject* text, zorAFPFont* font)
{
    if (text == nullptr || font == nullptr || pdfDoc == nullptr || text->getOrgText() == nullptr ||
        text->getTextLen() == 0)
        return false;
    zorFontRepresentation* base = font->getIPFontRepresentation();
    if (base == nullptr || base->getType() != ZOR_REP_TYPE3)
        return false;
    auto* rep = static_cast<zorType3FontRepresentation*>(base);
    const std::shared_ptr<const zorType3Procedures>& held = rep->getProcedures();
    const zorType3Procedures* input = held.get();
    // PDF/A holds no transparency, no font it does not embed... (an
    // encrypted output encrypts the strings of the copied objects).
    if (input == nullptr || (pdfDoc->pdfaEnabled && input->pdfaUnfit))
        return false;

    // The size in points as the input shows it (the font's height, which
    // may be unknown, is a whole number of points).
    const double* tm = text->getTextMatrix();
    const double* ctm = text->getCTM();
    const double upi = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0;
    double size = fontSizeOf(font->getHeight());
    if (tm != nullptr && ctm != nullptr) {
        const double x3 = tm[2] * text->getFontSize(), y3 = tm[3] * text->getFontSize();
        const double x4 = ctm[0] * x3 + ctm[2] * y3, y4 = ctm[1] * x3 + ctm[3] * y3;
        const double exact = std::sqrt(x4 * x4 + y4 * y4) * 72.0 / upi;
        if (std::isfinite(exact) && exact > 0.01 && exact < 1e5)
            size = exact;
    }
    // The baseline's direction as the input has it (the text's rotation is
    // kept to right angles).
    double rotation = text->getRotation();
    if (tm != nullptr && ctm != nullptr) {
        const double dx = tm[0] * ctm[0] + tm[1] * ctm[2], dy = tm[0] * ctm[1] + tm[1] * ctm[3];
        if ((dx != 0 || dy != 0) && std::isfinite(dx) && std::isfinite(dy)) {
            rotation = std::round(std::atan2(-dy, dx) * 180.0 / M_PI * 1000) / 1000;
            if (rotation < 0)
                rotation += 360;
        }
    }
    double k[4] = {1, 0, 0, 1};
    if (!type3Residual(text, size, rotation, k))
        k[0] = 1, k[1] = 0, k[2] = 0, k[3] = 1;
    const bool plain = std::fabs(k[0] - 1) < 2e-3 && std::fabs(k[1]) < 2e-3 && std::fabs(k[2]) < 2e-3 &&
                       std::fabs(k[3] - 1) < 2e-3;
    const double* fm = input->matrix;
    double matrix[6] = {fm[0], fm[1], fm[2], fm[3], fm[4], fm[5]};
    if (!plain) {
        matrix[0] = fm[0] * k[0] + fm[1] * k[2];
        matrix[1] = fm[0] * k[1] + fm[1] * k[3];
        matrix[2] = fm[2] * k[0] + fm[3] * k[2];
        matrix[3] = fm[2] * k[1] + fm[3] * k[3];
        matrix[4] = fm[4] * k[0] + fm[5] * k[2];
        matrix[5] = fm[4] * k[1] + fm[5] * k[3];
    }
    if (!(matrix[0] > 0))
        return false;
    std::string matrixText;
    for (int i = 0; i < 6; ++i)
        matrixText += (i == 0 ? "" : " ") + number(matrix[i]);

    if (!type3Fonts)
        type3Fonts = std::make_shared<zorPDFType3Fonts>();
    std::unique_ptr<OwnType3Font>& slot = type3Fonts->fonts[{input, matrixText}];
    if (!slot) {
        size_t& made = type3Fonts->variants[input];
        if (made >= MAX_VARIANTS) {
            type3Fonts->fonts.erase({input, matrixText});
            return false;
        }
        auto f = std::make_unique<OwnType3Font>();
        f->input = held;
        std::string unique;
        for (const char* c = rep->getUniqueId(); c != nullptr && *c != '\0'; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                unique += *c;
        f->name = "T3P" + unique + "_" + std::to_string(type3Fonts->fonts.size());
        ++made;
        f->matrix = matrixText;
        for (int i = 0; i < 4; ++i)
            f->bbox += (i == 0 ? "" : " ") + number(input->bbox[i]);
        const int span = input->last - input->first + 1;
        int lastCode = -2;
        for (int i = 0; i < span; ++i) {
            const double w = i < static_cast<int>(input->widths.size()) ? input->widths[static_cast<size_t>(i)] : 0;
            f->widths += (i == 0 ? "" : (i % 16 == 0 ? "\n" : " ")) + number(w);
            f->measured.push_back(
                static_cast<uint16_t>(std::lround(std::max(0.0, std::min(65535.0, w * matrix[0] * 1000)))));
            const std::string name =
                i < static_cast<int>(input->glyphNames.size()) ? input->glyphNames[static_cast<size_t>(i)] : "";
            if (name.empty())
                continue;
            const int code = input->first + i;
            if (code != lastCode + 1)
                f->differences += " " + std::to_string(code);
            f->differences += " /" + name;
            lastCode = code;
        }
        f->unicodes.assign(static_cast<size_t>(span), -1);
        // A code shown without a glyph of its own shows .notdef, which
        // PDF/A asks the font to hold (it draws nothing).
        if (input->procedures.count(".notdef") == 0)
            f->procedures.push_back({const_cast<char*>(".notdef"),
                                     reinterpret_cast<unsigned char*>(const_cast<char*>("0 0 d0")), 6});
        // Each glyph's width: the first its codes have.
        std::map<std::string, double> widthOf;
        for (int i = 0; i < span && i < static_cast<int>(input->glyphNames.size()); ++i)
            if (!input->glyphNames[static_cast<size_t>(i)].empty() && i < static_cast<int>(input->widths.size()))
                widthOf.emplace(input->glyphNames[static_cast<size_t>(i)], input->widths[static_cast<size_t>(i)]);
        f->aligned.reserve(input->procedures.size());
        for (const auto& p : input->procedures) {
            const std::string* data = &p.second;
            const auto width = widthOf.find(p.first);
            std::string fixed;
            if (width != widthOf.end() && withAdvance(p.second, width->second, &fixed)) {
                f->aligned.push_back(std::move(fixed));
                data = &f->aligned.back();
            }
            f->procedures.push_back({const_cast<char*>(p.first.c_str()),
                                     reinterpret_cast<unsigned char*>(const_cast<char*>(data->data())),
                                     static_cast<int64_t>(data->size())});
        }
        for (const auto& o : input->objects)
            f->objects.push_back({const_cast<char*>(o.text.c_str()),
                                  o.stream ? reinterpret_cast<unsigned char*>(const_cast<char*>(o.data.data())) : nullptr,
                                  static_cast<int64_t>(o.data.size())});
        f->own.matrix = &f->matrix[0];
        f->own.bbox = &f->bbox[0];
        f->own.widths = &f->widths[0];
        f->own.resources = const_cast<char*>(input->resources.c_str());
        f->own.objects = f->objects.empty() ? nullptr : f->objects.data();
        f->own.objectCount = static_cast<int>(f->objects.size());
        slot = std::move(f);
    }
    OwnType3Font* own = slot.get();
    if (own->procedures.empty())
        return false;

    // The letters the input read of these codes.
    const char* bytes = text->getOrgText();
    const int length = text->getTextLen();
    const int* unicode = text->getUnicodeText();
    if (unicode != nullptr && text->getUnicodeTextLen() == length)
        for (int i = 0; i < length; ++i) {
            const int code = static_cast<unsigned char>(bytes[i]) - input->first;
            if (code >= 0 && code < static_cast<int>(own->unicodes.size()) && unicode[i] > 0 &&
                own->unicodes[static_cast<size_t>(code)] < 0)
                own->unicodes[static_cast<size_t>(code)] = unicode[i];
        }

    _zpdf_font_desc desc;
    fillFontDesc(nullptr, &desc);
    desc.stemH = desc.missingWidth = desc.leading = desc.maxWidth = desc.avgWidth = 0;
    for (int i = 0; i < 4; ++i)
        desc.bbox[i] = static_cast<int>(std::lround(input->bbox[i] * matrix[i % 2 == 0 ? 0 : 3] * 1000));
    desc.ascent = desc.capHeight = desc.bbox[3];
    desc.descent = desc.bbox[1];
    desc.flags = 4;

    const char* caller = "writeTextUsingType3Procedures()";
    // Written at the page's own Tz: the font's matrix holds what the text
    // matrix widens by itself (a glyph procedure's own text would take a
    // Tz for it over again). Given back after.
    struct Scaling {
        zorTextObject* text;
        float kept;
        ~Scaling() { text->setHScaleFactor(kept); }
    } scaling{text, text->getHScaleFactor()};
    text->setHScaleFactor(static_cast<float>(inputScalingOf(text)));
    return writeType3Run(text, font, static_cast<float>(rotation), caller, "zpdf_setOwnType3Font()", [&]() {
        return zpdf_setOwnType3Font(pdfDoc, own->name.c_str(), static_cast<float>(size), input->first, input->last,
                                    own->measured.data(), &desc, own->procedures.data(),
                                    static_cast<int>(own->procedures.size()), own->differences.c_str(),
                                    static_cast<int64_t>(own->differences.size()), own->unicodes.data(), &own->own);
    });
}

bool zorPDFVisitor::writeType3Run(zorTextObject* text, zorAFPFont* font, float rotation, const char* caller,
                                  const char* setter, const std::function<int()>& setType3Font)
{
    assertTextForOutline(text, font);
    const float resolutionOut =
        coordinateSystem->getResolution() != 0 ? static_cast<float>(coordinateSystem->getResolution()) : 240.0f;
    const float upi = text->getUnitsPerInch() != 0 ? text->getUnitsPerInch() : 1440.0f;
    _zorFloatPoint start = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
    if (horizontalScaling != 100) {
        zpdf_setHorizontalScaling(pdfDoc, 100);
        horizontalScaling = 100;
    }
    zpdf_beginText(pdfDoc, 0);
    checkLibraryCall((std::string(caller) + "->zpdf_beginText()").c_str());
    const int rc = setType3Font();
    checkLibraryCall((std::string(caller) + "->" + setter).c_str(), rc);
    if (rc != 0) {
        zpdf_endText(pdfDoc);
        return false;
    }
    const char* bytes = text->getOrgText();
    const int length = text->getTextLen();
    // Horizontal scaling, character and word spacing as the input's text
    // has them (a blank of its codes is code 32 of the font too).
    const bool blanks = zorTextObject::isIncrementSet(text->getVariableSpaceIncrement()) &&
                        std::memchr(bytes, ' ', static_cast<size_t>(length)) != nullptr;
    const unsigned long flags = setSpacing(text, upi, blanks);
    const float width = zpdf_stringWidth(pdfDoc, bytes, length) / 72 * resolutionOut;
    endTextPiece(text, font, std::string(bytes, static_cast<size_t>(length)), isPresentable(text) > 0, rotation, width,
                 flags, caller, &start);
    return true;
}

void zorPDFVisitor::endTextPiece(zorTextObject* text, zorAFPFont* font, const std::string& bytes, bool shown,
                                 float rotation, float width, unsigned long flags, const char* caller,
                                 const _zorFloatPoint* start)
{
    if (shown) {
        zpdf_textAligned(pdfDoc, 0, bytes.data(), static_cast<int64_t>(bytes.size()), coordinateSystem->getNativeXPos(),
                         coordinateSystem->getNativeYPos(), rotation);
        checkLibraryCall((std::string(caller) + "->zpdf_textAligned()").c_str());
    }
    coordinateSystem->incrementIValue(width);
    endText(flags);
    if (start == nullptr)
        return;
    forgetCurrentFont();
    _zorFloatPoint end = {coordinateSystem->getNativeXPos(), coordinateSystem->getNativeYPos()};
    handleUnderScore(text, font, *start, end);
}
