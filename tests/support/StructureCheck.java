// Reads a tagged PDF with PDFBox and reports, one "name value" a line, how
// its page content and its structure tree meet:
//   pages, elements          pages read, structure elements below the root
//   types                    the element types met, in tree order, each once
//   text-shown               text-showing operators in the content streams
//   text-tagged              of them, inside a marked sequence with an MCID
//   text-in-artifact         of them, inside an Artifact sequence
//   text-unmarked            of them, inside no marked sequence at all
//   paths-unmarked           paths stroked or filled inside no marked sequence
//   mcids                    marked sequences with an MCID
//   mcids-without-element    of them, no element of the tree lists on its page
//   mcids-repeated           MCIDs used twice in one page's content
//   parent-tree-wrong        MCIDs whose parent-tree entry is not the element
//                            that lists them
//   figures-without-alt      Figure elements without /Alt
//   figure-boxes             Figure elements whose marked content paints an
//                            image or a path (the image's placed square, the
//                            path's points and the curves through them, cut
//                            to the rectangles clipped to)
//   figure-boxes-wrong       of them, a layout /BBox more than 1 pt off the
//                            painted box, or none
// Form XObjects are read where they are drawn, inside the sequence open there.
//
// java -cp pdfbox2.jar:fontbox2.jar:commons-logging.jar StructureCheck.java file.pdf

import java.io.File;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

import org.apache.pdfbox.contentstream.operator.Operator;
import org.apache.pdfbox.cos.COSArray;
import org.apache.pdfbox.cos.COSBase;
import org.apache.pdfbox.cos.COSDictionary;
import org.apache.pdfbox.cos.COSInteger;
import org.apache.pdfbox.cos.COSName;
import org.apache.pdfbox.cos.COSNumber;
import org.apache.pdfbox.cos.COSObject;
import org.apache.pdfbox.cos.COSStream;
import org.apache.pdfbox.pdfparser.PDFStreamParser;
import org.apache.pdfbox.pdmodel.PDDocument;
import org.apache.pdfbox.pdmodel.PDPage;
import org.apache.pdfbox.pdmodel.PDResources;
import org.apache.pdfbox.pdmodel.graphics.PDXObject;
import org.apache.pdfbox.pdmodel.graphics.form.PDFormXObject;
import org.apache.pdfbox.pdmodel.graphics.image.PDImageXObject;

public class StructureCheck {
    static int textShown, textTagged, textInArtifact, textUnmarked, pathsUnmarked, mcids, mcidsRepeated;

    // One open marked sequence: its tag and MCID (-1 without).
    static final class Mark {
        final String tag;
        final int mcid;
        Mark(String tag, int mcid) { this.tag = tag; this.mcid = mcid; }
    }

    static COSBase direct(COSBase b) { return b instanceof COSObject ? ((COSObject) b).getObject() : b; }

    // The graphics state this reads: the matrix and the clip's box on the
    // page (null: none), saved by q and restored by Q.
    static double[] ctm = {1, 0, 0, 1, 0, 0};
    static double[] clip = null, lastRect = null;
    static final List<double[][]> saved = new ArrayList<>();
    // MCID -> the box its images paint on the current page.
    static final Map<Integer, double[]> painted = new HashMap<>();

    static double[] box(double[][] points) {
        double[] b = {Double.MAX_VALUE, Double.MAX_VALUE, -Double.MAX_VALUE, -Double.MAX_VALUE};
        for (double[] p : points) {
            double x = ctm[0] * p[0] + ctm[2] * p[1] + ctm[4], y = ctm[1] * p[0] + ctm[3] * p[1] + ctm[5];
            b[0] = Math.min(b[0], x); b[1] = Math.min(b[1], y); b[2] = Math.max(b[2], x); b[3] = Math.max(b[3], y);
        }
        return b;
    }

    static double[] cut(double[] a, double[] b) {
        if (a == null) return b;
        if (b == null) return a;
        return new double[] {Math.max(a[0], b[0]), Math.max(a[1], b[1]), Math.min(a[2], b[2]), Math.min(a[3], b[3])};
    }

    static double num(List<COSBase> operands, int i) {
        return i < operands.size() && operands.get(i) instanceof COSNumber ? ((COSNumber) operands.get(i)).doubleValue() : 0;
    }

    // The path being built: its box on the page (null: none yet), and its
    // current point in user space.
    static double[] pathBox = null;
    static double pathX, pathY;

    static void pathPoint(double x, double y) {
        double[] b = box(new double[][] {{x, y}});
        pathBox = pathBox == null ? b : new double[] {Math.min(pathBox[0], b[0]), Math.min(pathBox[1], b[1]),
                                                      Math.max(pathBox[2], b[2]), Math.max(pathBox[3], b[3])};
        pathX = x;
        pathY = y;
    }

    // A curve from the current point: its points along it, finely.
    static void curve(double x1, double y1, double x2, double y2, double x3, double y3) {
        double x0 = pathX, y0 = pathY;
        for (int i = 1; i <= 64; ++i) {
            double t = i / 64.0, u = 1 - t;
            pathPoint(u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3,
                      u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3);
        }
    }

    // An image painted now: its square's box, cut to the clip, joins the
    // innermost sequence with an MCID.
    static void paintImage(List<Mark> open) {
        paint(open, box(new double[][] {{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    }

    // A box painted now, cut to the clip, joins the innermost sequence with
    // an MCID.
    static void paint(List<Mark> open, double[] painting) {
        int mcid = -1;
        for (Mark m : open)
            if (m.mcid >= 0)
                mcid = m.mcid;
        if (mcid < 0)
            return;
        double[] b = cut(clip, painting);
        if (b[2] < b[0] || b[3] < b[1])
            return;
        double[] was = painted.get(mcid);
        painted.put(mcid, was == null ? b : new double[] {Math.min(was[0], b[0]), Math.min(was[1], b[1]),
                                                          Math.max(was[2], b[2]), Math.max(was[3], b[3])});
    }

    static void readContent(List<Object> tokens, PDResources resources, List<Mark> open, Set<Integer> pageIds,
                            int depth) throws Exception {
        List<COSBase> operands = new ArrayList<>();
        for (Object token : tokens) {
            if (!(token instanceof Operator)) {
                operands.add((COSBase) token);
                continue;
            }
            String op = ((Operator) token).getName();
            switch (op) {
            case "BMC":
                open.add(new Mark(operands.isEmpty() ? "" : ((COSName) operands.get(0)).getName(), -1));
                break;
            case "BDC": {
                String tag = operands.isEmpty() ? "" : ((COSName) operands.get(0)).getName();
                COSBase properties = operands.size() > 1 ? direct(operands.get(1)) : null;
                if (properties instanceof COSName && resources != null)
                    properties = resources.getCOSObject().getCOSDictionary(COSName.PROPERTIES) != null
                        ? direct(resources.getCOSObject().getCOSDictionary(COSName.PROPERTIES)
                                     .getDictionaryObject((COSName) properties))
                        : null;
                int mcid = -1;
                if (properties instanceof COSDictionary) {
                    COSBase id = ((COSDictionary) properties).getDictionaryObject(COSName.MCID);
                    if (id instanceof COSNumber)
                        mcid = ((COSNumber) id).intValue();
                }
                if (mcid >= 0) {
                    ++mcids;
                    if (!pageIds.add(mcid))
                        ++mcidsRepeated;
                }
                open.add(new Mark(tag, mcid));
                break;
            }
            case "EMC":
                if (!open.isEmpty())
                    open.remove(open.size() - 1);
                break;
            case "q":
                saved.add(new double[][] {ctm.clone(), clip == null ? null : clip.clone()});
                break;
            case "Q":
                if (!saved.isEmpty()) {
                    double[][] back = saved.remove(saved.size() - 1);
                    ctm = back[0];
                    clip = back[1];
                }
                break;
            case "cm": {
                double a = num(operands, 0), b = num(operands, 1), c = num(operands, 2), d = num(operands, 3),
                       e = num(operands, 4), f = num(operands, 5);
                ctm = new double[] {a * ctm[0] + b * ctm[2], a * ctm[1] + b * ctm[3], c * ctm[0] + d * ctm[2],
                                    c * ctm[1] + d * ctm[3], e * ctm[0] + f * ctm[2] + ctm[4],
                                    e * ctm[1] + f * ctm[3] + ctm[5]};
                break;
            }
            case "re": {
                double x = num(operands, 0), y = num(operands, 1), w = num(operands, 2), h = num(operands, 3);
                lastRect = box(new double[][] {{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}});
                pathPoint(x + w, y + h);
                pathPoint(x, y);
                break;
            }
            case "m": case "l":
                pathPoint(num(operands, 0), num(operands, 1));
                break;
            case "c":
                curve(num(operands, 0), num(operands, 1), num(operands, 2), num(operands, 3), num(operands, 4),
                      num(operands, 5));
                break;
            case "v":
                curve(pathX, pathY, num(operands, 0), num(operands, 1), num(operands, 2), num(operands, 3));
                break;
            case "y":
                curve(num(operands, 0), num(operands, 1), num(operands, 2), num(operands, 3), num(operands, 2),
                      num(operands, 3));
                break;
            case "S": case "s": case "f": case "F": case "f*": case "B": case "B*": case "b": case "b*":
                if (open.isEmpty())
                    ++pathsUnmarked;
                if (pathBox != null)
                    paint(open, pathBox);
                pathBox = null;
                break;
            case "n":
                pathBox = null;
                break;
            case "W": case "W*":
                if (lastRect != null)
                    clip = cut(clip, lastRect);
                pathBox = null;
                break;
            case "BI":
                paintImage(open);
                break;
            case "Tj": case "TJ": case "'": case "\"": {
                ++textShown;
                boolean artifact = false, tagged = false;
                for (Mark m : open) {
                    if (m.tag.equals("Artifact"))
                        artifact = true;
                    if (m.mcid >= 0)
                        tagged = true;
                }
                if (artifact)
                    ++textInArtifact;
                else if (tagged)
                    ++textTagged;
                else
                    ++textUnmarked;
                break;
            }
            case "Do":
                if (depth < 8 && resources != null && !operands.isEmpty() && operands.get(0) instanceof COSName) {
                    PDXObject x = resources.getXObject((COSName) operands.get(0));
                    if (x instanceof PDImageXObject)
                        paintImage(open);
                    if (x instanceof PDFormXObject) {
                        PDFormXObject form = (PDFormXObject) x;
                        PDFStreamParser parser = new PDFStreamParser(form.getContentStream());
                        parser.parse();
                        readContent(parser.getTokens(), form.getResources() != null ? form.getResources() : resources,
                                    new ArrayList<>(open), pageIds, depth + 1);
                    }
                }
                break;
            default:
                break;
            }
            operands.clear();
        }
    }

    // (page dictionary, MCID) -> the element listing it, from the tree.
    static final Map<COSDictionary, Map<Integer, COSDictionary>> listed = new HashMap<>();
    static final Set<String> types = new LinkedHashSet<>();
    static int elements, figuresWithoutAlt, figureBoxes, figureBoxesWrong;
    static final List<COSDictionary> figures = new ArrayList<>();

    static void walk(COSDictionary element, COSDictionary page, int depth) {
        if (depth > 256)
            return;
        ++elements;
        COSBase s = element.getDictionaryObject(COSName.S);
        if (s instanceof COSName) {
            types.add(((COSName) s).getName());
            if (((COSName) s).getName().equals("Figure") && element.getDictionaryObject(COSName.ALT) == null)
                ++figuresWithoutAlt;
            if (((COSName) s).getName().equals("Figure"))
                figures.add(element);
        }
        COSBase pg = element.getDictionaryObject(COSName.PG);
        if (pg instanceof COSDictionary)
            page = (COSDictionary) pg;
        COSBase k = element.getDictionaryObject(COSName.K);
        List<COSBase> kids = new ArrayList<>();
        if (k instanceof COSArray)
            for (int i = 0; i < ((COSArray) k).size(); ++i)
                kids.add(direct(((COSArray) k).get(i)));
        else if (k != null)
            kids.add(k);
        for (COSBase kid : kids) {
            if (kid instanceof COSInteger) {
                listed.computeIfAbsent(page, p -> new HashMap<>()).put(((COSInteger) kid).intValue(), element);
            } else if (kid instanceof COSDictionary) {
                COSDictionary d = (COSDictionary) kid;
                if (COSName.getPDFName("MCR").equals(d.getCOSName(COSName.TYPE))) {
                    COSBase kp = d.getDictionaryObject(COSName.PG);
                    listed.computeIfAbsent(kp instanceof COSDictionary ? (COSDictionary) kp : page, p -> new HashMap<>())
                        .put(d.getInt(COSName.MCID), element);
                } else if (!COSName.getPDFName("OBJR").equals(d.getCOSName(COSName.TYPE))) {
                    walk(d, page, depth + 1);
                }
            }
        }
    }

    // The parent tree's value for a key: flat /Nums or through /Kids.
    static COSBase parentTreeValue(COSDictionary node, int key, int depth) {
        if (node == null || depth > 32)
            return null;
        COSBase nums = node.getDictionaryObject(COSName.NUMS);
        if (nums instanceof COSArray) {
            COSArray a = (COSArray) nums;
            for (int i = 0; i + 1 < a.size(); i += 2) {
                COSBase n = direct(a.get(i));
                if (n instanceof COSNumber && ((COSNumber) n).intValue() == key)
                    return direct(a.get(i + 1));
            }
        }
        COSBase kids = node.getDictionaryObject(COSName.KIDS);
        if (kids instanceof COSArray)
            for (int i = 0; i < ((COSArray) kids).size(); ++i) {
                COSBase v = parentTreeValue((COSDictionary) direct(((COSArray) kids).get(i)), key, depth + 1);
                if (v != null)
                    return v;
            }
        return null;
    }

    public static void main(String[] args) throws Exception {
        try (PDDocument doc = PDDocument.load(new File(args[0]))) {
            COSDictionary root = (COSDictionary) direct(
                doc.getDocumentCatalog().getCOSObject().getDictionaryObject(COSName.STRUCT_TREE_ROOT));
            if (root != null) {
                COSBase k = root.getDictionaryObject(COSName.K);
                if (k instanceof COSDictionary)
                    walk((COSDictionary) k, null, 0);
                else if (k instanceof COSArray)
                    for (int i = 0; i < ((COSArray) k).size(); ++i)
                        if (direct(((COSArray) k).get(i)) instanceof COSDictionary)
                            walk((COSDictionary) direct(((COSArray) k).get(i)), null, 0);
            }
            COSDictionary parentTree = root != null ? (COSDictionary) direct(root.getDictionaryObject(COSName.PARENT_TREE)) : null;
            int pages = 0, withoutElement = 0, parentTreeWrong = 0;
            for (PDPage page : doc.getPages()) {
                ++pages;
                Set<Integer> ids = new HashSet<>();
                PDFStreamParser parser = new PDFStreamParser(page);
                parser.parse();
                painted.clear();
                ctm = new double[] {1, 0, 0, 1, 0, 0};
                clip = null;
                pathBox = null;
                saved.clear();
                readContent(parser.getTokens(), page.getResources(), new ArrayList<>(), ids, 0);
                Map<Integer, COSDictionary> onPage = listed.getOrDefault(page.getCOSObject(), new HashMap<>());
                // Each figure's painted box against its layout box.
                for (COSDictionary figure : figures) {
                    double[] want = null;
                    for (Map.Entry<Integer, COSDictionary> e : onPage.entrySet())
                        if (e.getValue() == figure && painted.containsKey(e.getKey())) {
                            double[] b = painted.get(e.getKey());
                            want = want == null ? b : new double[] {Math.min(want[0], b[0]), Math.min(want[1], b[1]),
                                                                    Math.max(want[2], b[2]), Math.max(want[3], b[3])};
                        }
                    if (want == null)
                        continue;
                    ++figureBoxes;
                    COSBase a = direct(figure.getDictionaryObject(COSName.A));
                    if (a instanceof COSArray && ((COSArray) a).size() > 0)
                        a = direct(((COSArray) a).get(0));
                    COSBase bbox = a instanceof COSDictionary ? direct(((COSDictionary) a).getDictionaryObject(COSName.BBOX)) : null;
                    boolean right = bbox instanceof COSArray && ((COSArray) bbox).size() == 4;
                    for (int i = 0; right && i < 4; ++i) {
                        COSBase v = direct(((COSArray) bbox).get(i));
                        right = v instanceof COSNumber && Math.abs(((COSNumber) v).doubleValue() - want[i]) <= 1;
                    }
                    if (!right)
                        ++figureBoxesWrong;
                }
                COSBase key = page.getCOSObject().getDictionaryObject(COSName.STRUCT_PARENTS);
                COSBase array = key instanceof COSNumber ? parentTreeValue(parentTree, ((COSNumber) key).intValue(), 0) : null;
                for (int id : ids) {
                    COSDictionary element = onPage.get(id);
                    if (element == null) {
                        ++withoutElement;
                        continue;
                    }
                    COSBase entry = array instanceof COSArray && id < ((COSArray) array).size()
                        ? direct(((COSArray) array).get(id)) : null;
                    if (entry != element)
                        ++parentTreeWrong;
                }
            }
            System.out.println("pages " + pages);
            System.out.println("elements " + elements);
            System.out.println("types " + String.join(",", types));
            System.out.println("text-shown " + textShown);
            System.out.println("text-tagged " + textTagged);
            System.out.println("text-in-artifact " + textInArtifact);
            System.out.println("text-unmarked " + textUnmarked);
            System.out.println("paths-unmarked " + pathsUnmarked);
            System.out.println("mcids " + mcids);
            System.out.println("mcids-without-element " + withoutElement);
            System.out.println("mcids-repeated " + mcidsRepeated);
            System.out.println("parent-tree-wrong " + parentTreeWrong);
            System.out.println("figures-without-alt " + figuresWithoutAlt);
            System.out.println("figure-boxes " + figureBoxes);
            System.out.println("figure-boxes-wrong " + figureBoxesWrong);
        }
    }
}
