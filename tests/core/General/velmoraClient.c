/* A C caller of the library, built against the installed header only: the
 * memory family, buffers released with free(), versions, the error
 * callback, a document writer of its own and a reader that hands out
 * malloc'd copies. Arguments: an AFP file and the folder of a velmora.ini. Prints
 * what it checked; exits 0 when everything held. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <velmora.h>

static int errorCalls = 0;
static int lastError = 0;

static int onError(vmrException* e)
{
    ++errorCalls;
    lastError = e->number;
    return 0;
}

/* The documents a check-in run handed over. */
static int documents = 0;
static int sizesAgree = 1;

static int countingWriter(vmrDocument* d)
{
    int sized = 0;
    vmrPropertyList* p;
    ++documents;
    for (p = d->properties; p != NULL; p = p->next)
        if (strcmp(p->name, "Size") == 0)
            sized = atol(p->value) == d->length;
    sizesAgree = sizesAgree && sized;
    free(d->buffer); /* the writer's from the call on */
    return 0;
}

/* One stored document under the id "doc"; every fetch is a fresh copy, as
 * the library releases what it gets. */
static unsigned char* stored = NULL;
static long storedLength = 0;

static vmrDocument* copyingReader(char* id)
{
    vmrDocument* d;
    if (id == NULL || strcmp(id, "doc") != 0)
        return NULL;
    d = calloc(1, sizeof *d);
    d->buffer = malloc((size_t)storedLength);
    memcpy(d->buffer, stored, (size_t)storedLength);
    d->length = storedLength;
    return d;
}

static int occurrences(const char* data, long length, const char* word)
{
    int n = 0;
    long i;
    size_t w = strlen(word);
    for (i = 0; i + (long)w <= length; ++i)
        if (memcmp(data + i, word, w) == 0)
            ++n;
    return n;
}

static int fail(const char* what)
{
    fprintf(stderr, "C client: %s\n", what);
    return 1;
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return fail("usage: client AFP-file INI-folder");
    if (strcmp(velmora_getBuildVersion(), "5.0.51") != 0)
        return fail("build version");

    FILE* f = fopen(argv[1], "rb");
    if (f == NULL)
        return fail("cannot open the AFP file");
    static unsigned char input[1 << 16];
    long length = (long)fread(input, 1, sizeof input, f);
    fclose(f);

    vmrPropertyList format = {"OutputFormat", "ASCII", NULL};
    vmrPropertyList path = {"IniFilePath", argv[2], &format};
    unsigned char* output = NULL;
    long outputLength = 0;
    int rc = velmora_Mem(&path, input, length, &output, &outputLength);
    if (rc != 0 || output == NULL || outputLength <= 0)
        return fail("velmora_Mem did not convert the sample");
    char* text = malloc((size_t)outputLength + 1);
    memcpy(text, output, (size_t)outputLength);
    text[outputLength] = '\0';
    free(output);
    int ok = strstr(text, "Page two.") != NULL && strstr(text, "- Page 2 -") != NULL;
    free(text);
    if (!ok)
        return fail("the text output lacks the second page");

    velmora_setErrorHandler(onError);
    unsigned char zeros[100] = {0};
    rc = velmora_Mem(&path, zeros, sizeof zeros, &output, &outputLength);
    if (rc != -46 || errorCalls != 1 || lastError != -46)
        return fail("unrecognised input is not error 46 with one callback");

    vmrFilenameList file = {argv[1], NULL};
    rc = velmora_Mem_Writer(&path, &file, countingWriter);
    if (rc != 0 || documents < 1 || !sizesAgree)
        return fail("velmora_Mem_Writer did not hand the documents to the writer");

    stored = input;
    storedLength = length;
    char doc[] = "doc";
    char none[] = "none";
    vmrFilenameList last = {doc, NULL};
    vmrFilenameList missing = {none, &last};
    vmrFilenameList ids = {doc, &missing};
    char* merged = NULL;
    long mergedLength = 0;
    rc = velmora_Mem_Reader(&path, &ids, copyingReader, &merged, &mergedLength);
    ok = rc == 0 && merged != NULL && occurrences(merged, mergedLength, "Page two.") == 2;
    free(merged);
    if (!ok)
        return fail("velmora_Mem_Reader did not merge both documents");

    char* secret = velmora_encryptPassword("secret");
    char* plain = secret != NULL ? velmora_decryptPassword(secret) : NULL;
    ok = plain != NULL && strcmp(plain, "secret") == 0;
    free(secret);
    velmora_freePassword(plain);
    if (!ok)
        return fail("password round trip");
    printf("C client: ok\n");
    return 0;
}
