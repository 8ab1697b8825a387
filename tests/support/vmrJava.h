#ifndef VMR_JAVA_H
#define VMR_JAVA_H

// The Java programs the tests ask for a verdict (PDFBox Preflight, FOP's
// MO:DCA reader) each run for a second or two: with the quick compiler alone,
// one compiler thread and the serial collector they cost about half the
// processor time, which the suites pay a few dozen times a run.
#define VMR_JAVA "java -XX:TieredStopAtLevel=1 -XX:CICompilerCount=1 -XX:+UseSerialGC "

#endif
