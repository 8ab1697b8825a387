// zorReadType3Procedures: a Type 3 font of PDF input read whole. The
// objects its resources reach (fonts with their programs, pictures,
// patterns, graphics states) are copied one by one: each keeps its
// dictionary and its stream's bytes as the input has them, its filters
// with them, and refers to the others by their place in the copy. An
// encrypted input's strings and stream bytes are copied decrypted (the
// engine decrypts what it fetches; the bytes under a stream's filters are
// those of its decryption), for the output to encrypt with its own key or
// not at all. Strings
// are written in hexadecimal and names with every character outside the
// regular ones as #xx, '@' among them, so "@i@" marks nothing but a
// reference.

#include "zorPDFType3Procedures.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include <poppler/GfxFont.h>
#include <poppler/Stream.h>
#include <poppler/XRef.h>

namespace {

std::string pdfNumber(double v) { return zorType3Procedures::numberText(v); }

std::string pdfNameText(const char* name) { return zorType3Procedures::nameText(name); }

bool nameIs(const Object& o, const char* name) { return o.isName() && std::strcmp(o.getName(), name) == 0; }

// Copies what a font's resources reach.
class Copier {
public:
    Copier(XRef* x, const zorType3Bounds& b, zorType3Procedures& into) : xref(x), bounds(b), out(into) {}

    bool failed = false;
    std::string reason;

    std::string value(const Object& o, int depth)
    {
        if (failed)
            return "null";
        if (depth > bounds.depth)
            return fail("its objects nest deeper than " + std::to_string(bounds.depth));
        switch (o.getType()) {
        case objBool:
            return o.getBool() ? "true" : "false";
        case objInt:
            return std::to_string(o.getInt());
        case objInt64:
            return std::to_string(o.getInt64());
        case objReal:
            return pdfNumber(o.getReal());
        case objString: {
            const GooString* s = o.getString();
            std::string text = "<";
            char hex[3];
            for (int i = 0; i < s->getLength(); ++i) {
                std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(s->getChar(i)));
                text += hex;
            }
            return spend(text + ">");
        }
        case objName:
            if (nameIs(o, "LZWDecode"))
                out.pdfaUnfit = true;
            return spend("/" + pdfNameText(o.getName()));
        case objArray: {
            std::string text = "[";
            for (int i = 0; i < o.arrayGetLength() && !failed; ++i)
                text += (i == 0 ? "" : " ") + value(o.arrayGetNF(i), depth + 1);
            return text + "]";
        }
        case objDict:
            return dictionary(o.getDict(), depth, false);
        case objRef:
            return reference(o.getRef(), depth);
        default:
            return "null";
        }
    }

private:
    XRef* xref;
    const zorType3Bounds& bounds;
    zorType3Procedures& out;
    std::map<std::pair<int, int>, size_t> copied;
    size_t spent = 0;

    std::string fail(const std::string& why)
    {
        if (!failed) {
            failed = true;
            reason = why;
        }
        return "null";
    }

    const std::string& spend(const std::string& text)
    {
        spent += text.size();
        if (spent > bounds.bytes)
            fail("its objects hold more than " + std::to_string(bounds.bytes) + " bytes");
        return text;
    }

    std::string dictionary(Dict* d, int depth, bool stream)
    {
        judgeForPDFA(d);
        std::string text = "<<";
        for (int i = 0; i < d->getLength() && !failed; ++i) {
            const char* key = d->getKey(i);
            if (stream && std::strcmp(key, "Length") == 0)
                continue;
            text += "/" + pdfNameText(key) + " " + value(d->getValNF(i), depth + 1);
            spend(key);
        }
        return text + ">>";
    }

    std::string reference(const Ref& ref, int depth)
    {
        const auto key = std::make_pair(ref.num, ref.gen);
        auto at = copied.find(key);
        if (at != copied.end())
            return "@" + std::to_string(at->second) + "@";
        if (out.objects.size() >= bounds.objects)
            return fail("its resources reach more than " + std::to_string(bounds.objects) + " objects");
        const size_t index = out.objects.size();
        copied[key] = index;
        out.objects.emplace_back();
        Object target = xref->fetch(ref);
        zorType3Procedures::Object copy;
        if (target.isStream()) {
            copy.stream = true;
            copy.text = dictionary(target.streamGetDict(), depth, true);
            if (cryptFilter(target.streamGetDict()))
                fail("a stream is encrypted by a filter of its own");
            // The bytes under the filters: of an encrypted input, those the
            // decryption gives (the engine decrypts between the file and the
            // filters).
            Stream* raw = target.getStream()->getUndecodedStream();
            if (raw != nullptr && !failed) {
                raw->reset();
                unsigned char buffer[4096];
                int n;
                while ((n = raw->doGetChars(static_cast<int>(sizeof buffer), buffer)) > 0 && !failed) {
                    copy.data.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
                    spent += static_cast<size_t>(n);
                    if (spent > bounds.bytes)
                        fail("its objects hold more than " + std::to_string(bounds.bytes) + " bytes");
                }
                raw->close();
            }
        } else {
            copy.text = value(target, depth + 1);
        }
        out.objects[index] = std::move(copy);
        return "@" + std::to_string(index) + "@";
    }

    // What a PDF/A file must not hold: transparency, transfer functions,
    // PostScript, alternates, interpolated pictures, fonts it does not embed
    // (and Type 3 fonts inside a Type 3 font, which PDF/A readers refuse).
    void judgeForPDFA(Dict* d)
    {
        for (int i = 0; i < d->getLength(); ++i) {
            const char* key = d->getKey(i);
            const Object& v = d->getValNF(i);
            const bool unfit =
                (std::strcmp(key, "SMask") == 0 && !nameIs(v, "None")) ||
                (std::strcmp(key, "BM") == 0 && !nameIs(v, "Normal") && !nameIs(v, "Compatible")) ||
                ((std::strcmp(key, "CA") == 0 || std::strcmp(key, "ca") == 0) && v.isNum() && v.getNum() != 1) ||
                std::strcmp(key, "TR") == 0 || (std::strcmp(key, "TR2") == 0 && !nameIs(v, "Default")) ||
                std::strcmp(key, "OPI") == 0 || std::strcmp(key, "Alternates") == 0 ||
                (std::strcmp(key, "Interpolate") == 0 && v.isBool() && v.getBool()) ||
                (std::strcmp(key, "Subtype") == 0 && nameIs(v, "PS"));
            if (unfit)
                out.pdfaUnfit = true;
        }
        Object type = d->lookup("Type");
        Object subtype = d->lookup("Subtype");
        if (nameIs(type, "Font") && (nameIs(subtype, "Type3") || !embedsProgram(d)))
            out.pdfaUnfit = true;
        Object group = d->lookup("Group");
        if (group.isDict()) {
            Object s = group.dictLookup("S");
            if (nameIs(s, "Transparency"))
                out.pdfaUnfit = true;
        }
    }

    // Whether a stream names a crypt filter other than the identity: its
    // bytes would stay encrypted with a key the output does not have.
    static bool cryptFilter(Dict* d)
    {
        Object filter = d->lookup("Filter");
        Object parms = d->lookup("DecodeParms");
        for (int i = 0; i < (filter.isArray() ? filter.arrayGetLength() : 1); ++i) {
            Object name = filter.isArray() ? filter.arrayGet(i) : filter.copy();
            if (!nameIs(name, "Crypt"))
                continue;
            Object p = parms.isArray() ? parms.arrayGet(i) : parms.copy();
            Object which = p.isDict() ? p.dictLookup("Name") : Object(objNull);
            if (!which.isNull() && !nameIs(which, "Identity"))
                return true;
        }
        return false;
    }

    static bool embedsProgram(Dict* font)
    {
        Object descendants = font->lookup("DescendantFonts");
        if (descendants.isArray() && descendants.arrayGetLength() > 0) {
            Object first = descendants.arrayGet(0);
            return first.isDict() && embedsProgram(first.getDict());
        }
        Object descriptor = font->lookup("FontDescriptor");
        if (!descriptor.isDict())
            return false;
        for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
            Object file = descriptor.dictLookup(key);
            if (file.isStream())
                return true;
        }
        return false;
    }
};

std::string readAll(Stream* s, size_t limit, bool* over)
{
    std::string bytes;
    s->reset();
    unsigned char buffer[4096];
    int n;
    while ((n = s->doGetChars(static_cast<int>(sizeof buffer), buffer)) > 0) {
        bytes.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
        if (bytes.size() > limit) {
            *over = true;
            break;
        }
    }
    s->close();
    return bytes;
}

// Whether a procedure uses a resource (draws a picture or form, sets a
// font, a graphics state, a colour space or pattern, a shading, marked
// content with properties): an operator of these after a name. Only then
// do the page's resources go with a font that has none of its own. An
// inline picture's data is skipped (and what a compressed one holds reads
// as no name followed by such an operator).
bool usesResources(const std::string& proc)
{
    static const char* const operators[] = {"Do", "Tf", "gs", "sh", "cs", "CS", "scn", "SCN", "BDC", "DP"};
    auto delimiter = [](char c) { return std::strchr(" \t\r\n\f()<>[]{}/%", c) != nullptr || c == '\0'; };
    // Whether each of the last two tokens was a name.
    bool names[2] = {false, false};
    for (size_t at = 0; at < proc.size();) {
        const bool name = proc[at] == '/';
        if (!name && delimiter(proc[at])) {
            ++at;
            continue;
        }
        size_t end = at + (name ? 1 : 0);
        while (end < proc.size() && !delimiter(proc[end]))
            ++end;
        const std::string token = proc.substr(at, end - at);
        at = end;
        if (token == "ID") {
            // The data ends at the first "EI" standing alone.
            size_t ei = at;
            while ((ei = proc.find("EI", ei + 1)) != std::string::npos &&
                   !(std::isspace(static_cast<unsigned char>(proc[ei - 1])) &&
                     (ei + 2 == proc.size() || delimiter(proc[ei + 2]))))
                ;
            at = ei == std::string::npos ? proc.size() : ei + 2;
            names[0] = names[1] = false;
            continue;
        }
        if (names[0] || names[1])
            for (const char* op : operators)
                if (token == op)
                    return true;
        names[1] = names[0];
        names[0] = name;
    }
    return false;
}

bool usesResources(const zorType3Procedures& p)
{
    for (const auto& proc : p.procedures)
        if (usesResources(proc.second))
            return true;
    return false;
}

} // namespace

std::shared_ptr<const zorType3Procedures> zorReadType3Procedures(XRef* xref, GfxFont* font, Dict* fontDict,
                                                                 Dict* pageResources, std::string* reason,
                                                                 const zorType3Bounds& bounds)
{
    auto refuse = [reason](const char* why) {
        if (reason != nullptr)
            *reason = why;
        return nullptr;
    };
    if (xref == nullptr || font == nullptr || fontDict == nullptr || font->getType() != fontType3)
        return refuse("it is no Type 3 font");
    auto* simple = static_cast<Gfx8BitFont*>(font);
    auto out = std::make_shared<zorType3Procedures>();

    // The matrix and box as the font gives them.
    Object matrix = fontDict->lookup("FontMatrix");
    if (matrix.isArray() && matrix.arrayGetLength() == 6) {
        for (int i = 0; i < 6; ++i) {
            Object v = matrix.arrayGet(i);
            if (!v.isNum() || !std::isfinite(v.getNum()))
                return refuse("its matrix is not six numbers");
            out->matrix[i] = v.getNum();
        }
    }
    if (!(out->matrix[0] > 0) || out->matrix[0] > 1e3)
        return refuse("its matrix turns the advances backwards");
    Object box = fontDict->lookup("FontBBox");
    for (int i = 0; box.isArray() && box.arrayGetLength() == 4 && i < 4; ++i) {
        Object v = box.arrayGet(i);
        out->bbox[i] = v.isNum() && std::isfinite(v.getNum()) ? v.getNum() : 0;
    }

    // Widths and glyph names of every code: a code beyond those the font
    // gives widths for advances by nothing, but may still be shown (and
    // read: the text layer gives it its letter).
    Object firstChar = fontDict->lookup("FirstChar");
    Object lastChar = fontDict->lookup("LastChar");
    const int first = firstChar.isInt() && firstChar.getInt() >= 0 && firstChar.getInt() <= 255 ? firstChar.getInt() : 0;
    const int last = lastChar.isInt() && lastChar.getInt() >= 0 && lastChar.getInt() <= 255 ? lastChar.getInt() : 255;
    if (first > last)
        return refuse("it has no codes");
    out->first = 0;
    out->last = 255;
    Object widths = fontDict->lookup("Widths");
    char** names = simple->getEncoding();
    Dict* charProcs = simple->getCharProcs();
    if (charProcs == nullptr)
        return refuse("it has no procedures");
    size_t spent = 0;
    for (int code = 0; code <= 255; ++code) {
        double w = 0;
        if (code >= first && code <= last) {
            w = simple->getWidth(static_cast<unsigned char>(code)) / out->matrix[0];
            if (widths.isArray() && code - first < widths.arrayGetLength()) {
                Object v = widths.arrayGet(code - first);
                if (v.isNum() && std::isfinite(v.getNum()))
                    w = v.getNum();
            }
        }
        if (w < 0 || w * out->matrix[0] * 1000 > 65535)
            return refuse("a width is negative or too large");
        out->widths.push_back(w);
        const char* name = names != nullptr ? names[code] : nullptr;
        std::string written = name != nullptr ? pdfNameText(name) : std::string();
        if (!written.empty() && out->procedures.count(written) == 0) {
            Object proc = simple->getCharProc(code);
            if (proc.isStream()) {
                bool over = false;
                std::string bytes = readAll(proc.getStream(), bounds.bytes - spent, &over);
                spent += bytes.size();
                if (over || spent > bounds.bytes)
                    return refuse("its procedures hold too many bytes");
                out->procedures[written] = std::move(bytes);
            } else {
                written.clear();
            }
        }
        out->glyphNames.push_back(written);
    }
    if (out->procedures.empty())
        return refuse("it has no procedures");

    zorType3Bounds rest = bounds;
    rest.bytes = bounds.bytes - spent;
    Copier copier(xref, rest, *out);
    Object own = fontDict->lookupNF("Resources").copy();
    if (own.isRef() || own.isDict()) {
        out->resources = copier.value(own, 0);
    } else if (pageResources != nullptr && usesResources(*out)) {
        Object page(pageResources->copy(xref));
        out->resources = copier.value(page, 0);
    }
    if (copier.failed) {
        if (reason != nullptr)
            *reason = copier.reason;
        return nullptr;
    }
    return out;
}

size_t zorType3BytesOf(const zorType3Procedures* procedures)
{
    if (procedures == nullptr)
        return 0;
    size_t bytes = procedures->resources.size();
    for (const auto& p : procedures->procedures)
        bytes += p.first.size() + p.second.size();
    for (const auto& o : procedures->objects)
        bytes += o.text.size() + o.data.size();
    return bytes;
}
