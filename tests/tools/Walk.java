// Walks MO:DCA files with FOP's structured-field parser, an independent
// reader for the AFP writer's tests: for every file "FILE <name>", then one
// line per field, its type id and length in hex, then "END <count>".
import java.io.BufferedInputStream;
import java.io.FileInputStream;
import java.io.InputStream;
import org.apache.fop.afp.parser.MODCAParser;
import org.apache.fop.afp.parser.UnparsedStructuredField;

public class Walk {
    public static void main(String[] args) throws Exception {
        for (String name : args) {
            System.out.println("FILE " + name);
            int count = 0;
            try (InputStream in = new BufferedInputStream(new FileInputStream(name))) {
                MODCAParser parser = new MODCAParser(in);
                for (UnparsedStructuredField field; (field = parser.readNextStructuredField()) != null; count++)
                    System.out.printf("%06X %04X%n", field.getSfTypeID() & 0xFFFFFF, field.getSfLength() & 0xFFFF);
            } catch (Exception e) {
                System.out.println("ERROR " + e);
            }
            System.out.println("END " + count);
        }
    }
}
