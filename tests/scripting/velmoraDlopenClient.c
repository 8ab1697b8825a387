/*
 * A program that loads the shared library the way a plug-in host does,
 * with dlopen and local symbols, and runs a DOC_COLD transformation whose
 * script uses a compiled module of the Perl installation (POSIX) and then
 * calls exit: the module loads, the exit fails the run with error 88 and
 * this program lives on.
 *
 * Arguments: the library, the AFP input. Exit status 0 when all held.
 */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "velmora.h"

typedef int (*FileRun)(vmrPropertyList*, vmrFilenameList*);
typedef int (*Clean)(void);

static int writeText(const char* path, const char* text)
{
    FILE* f = fopen(path, "w");
    if (f == NULL)
        return -1;
    fputs(text, f);
    return fclose(f);
}

static int run(FileRun fileRun, char* folder, char* input)
{
    char name[] = "IniFilePath";
    vmrPropertyList attributes = {name, folder, NULL};
    vmrFilenameList files = {input, NULL};
    return fileRun(&attributes, &files);
}

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 3;
    }
    FileRun fileRun = (FileRun)dlsym(library, "velmora_File");
    Clean clean = (Clean)dlsym(library, "cleanVelmora_f");
    if (fileRun == NULL || clean == NULL)
        return 4;

    char folder[] = "/tmp/vmr_dlopenXXXXXX";
    if (mkdtemp(folder) == NULL)
        return 5;
    char path[4096];
    char text[8192];
    snprintf(path, sizeof path, "%s/velmora.ini", folder);
    snprintf(text, sizeof text,
             "[Settings]\nOutputFilePath=%s\nLogPath=%s\nQuietMode=on\nOutputFormat=ASCII\n"
             "FileCreationMode=DOC_COLD\nScriptProcedure=%s/proc.pm\n",
             folder, folder, folder);
    writeText(path, text);
    snprintf(path, sizeof path, "%s/proc.pm", folder);
    snprintf(text, sizeof text,
             "use POSIX;\n"
             "sub initialize { 0 }\nsub initializeDoc { 0 }\nsub initializePage { 0 }\n"
             "sub velmora { open(my $f, '>>', '%s/trace') or die; print $f floor(2.7); close $f;"
             " exit 3 if -e '%s/quit'; 0 }\n"
             "sub finalizePage { 0 }\nsub finalizeDoc { 0 }\nsub finalize { 0 }\n",
             folder, folder);
    writeText(path, text);

    int status = 0;
    int rc = run(fileRun, folder, argv[2]);
    if (rc != 0) {
        fprintf(stderr, "the run with POSIX answered %d\n", rc);
        status = 6;
    }
    snprintf(path, sizeof path, "%s/quit", folder);
    writeText(path, "");
    rc = run(fileRun, folder, argv[2]);
    if (rc != -88) {
        fprintf(stderr, "the run whose script exits answered %d\n", rc);
        status = 7;
    }
    clean();
    snprintf(path, sizeof path, "%s/trace", folder);
    FILE* f = fopen(path, "r");
    char seen[64] = {0};
    if (f != NULL) {
        if (fgets(seen, sizeof seen, f) == NULL)
            seen[0] = '\0';
        fclose(f);
    }
    /* Two pages, then the first page of the second run. */
    if (strcmp(seen, "222") != 0) {
        fprintf(stderr, "the script wrote \"%s\"\n", seen);
        status = 8;
    }
    snprintf(text, sizeof text, "rm -rf '%s'", folder);
    if (system(text) != 0)
        status = 9;
    /* The library stays loaded, as the interpreter's process-wide state
       does: a host does not unload it while it runs. */
    return status;
}
