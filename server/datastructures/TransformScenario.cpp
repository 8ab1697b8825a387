/*
 * Plans and runs a transform as a chain of one or two actions. buildActionsList picks the chain
 * from the input and output formats; execute passes one svrActionParam through it in order, so
 * that an action finds there what the one before it left, and then moves the final result into the
 * Response. Two flags in the param tell whether it owns the buffer record and whether the listed
 * files are temporary, and its release follows them. A negative action result ends the chain and
 * is returned; other failures are thrown.
 */
#include "TransformScenario.h"

#include "Exception.h"
#include "H2XTransformAction.h"
#include "Request.h"
#include "Response.h"
#include "ServiceSettings.h"
#include "VMRTransformAction.h"
#include "svrGlobals.h"
#include "svrPropertyList.h"
#include "velmora.h"
#include "zorString.h"
#include "zorUtils.h"

#include <exception>
#include <memory>
#include <new>
#include <string>

#define SCN_DEBUG(expr) SVR_DEBUG("reqhandler", expr)

namespace {
bool sameText(const char* a, const char* b) { return zorString::compare(a, b, true); }

// Copies the new text before freeing the old one, so value may point into the member being
// replaced. A null value leaves the member null.
void replaceActionText(char*& member, const char* value)
{
    char* copy = value != nullptr ? zorString::extractString(value, 0) : nullptr;
    delete[] member;
    member = copy;
}
} // namespace

// ---- svrActionParam ----

svrActionParam::~svrActionParam()
{
    // Both inputs go through their setters, so that the ownership flags decide: an owned buffer
    // record is deleted and temporary files are removed, while borrowed ones are only let go.
    setInputBuffer(nullptr, false);
    setInputURLs(nullptr, false);
    delete[] imageFormat;
}

void svrActionParam::setInputBuffer(svrBuffer* buffer, bool owns)
{
    // Lets go of the present record, deleting it only when owned, and then takes the new one. The
    // buffer passed in must not be the owned record already held, since that one is deleted first.
    // Null just leaves the param without a buffer.
    if (inputBuffer != nullptr) {
        if (ownsInputBuffer) {
            ownsInputBuffer = false;
            delete inputBuffer;
        }
        inputBuffer = nullptr;
    }
    if (buffer != nullptr) {
        inputBuffer = buffer;
        ownsInputBuffer = owns;
    }
}

void svrActionParam::setInputURLs(const char* urls, bool deleteFiles)
{
    // The old names are dealt with first, so urls must not point into the text held here. The
    // files have to go before the text does, because the list of their names is made from it.
    if (inputURLs != nullptr) {
        if (deleteInputFiles) {
            deleteInputFiles = false;
            vmrFilenameList* names = zorUtils::getFilenameList(inputURLs);
            // Only files of the request's own cache folders are deleted.
            for (vmrFilenameList* node = names; node != nullptr; node = node->next) {
                if (svrIsRequestCacheFile(node->name))
                    zorUtils::deleteFile(node->name);
            }
            zorUtils::deleteFilenameList(names);
        }
        delete[] inputURLs;
        inputURLs = nullptr;
    }
    // With no new text deleteInputFiles stays false, so nothing is left marked for deletion.
    if (urls != nullptr && *urls != '\0') {
        inputURLs = zorString::extractString(urls, 0);
        deleteInputFiles = deleteFiles;
    }
}

// ---- TransformAction ----

TransformAction::~TransformAction()
{
    delete[] name;
    delete[] inputFormat;
    delete[] outputFormat;
}

std::string TransformAction::describeBuffer(const svrBuffer* buffer)
{
    std::string line = "Document Buffer: Length=" + std::to_string(buffer->length);
    const char* fields[] = {buffer->name, buffer->fileName, buffer->dataType};
    const char* labels[] = {" Name=", " Filename=", " DataType="};
    // Stops at the first field that is not set, even if a later one is. Length 10, name "a", no
    // file name but a data type gives "Document Buffer: Length=10 Name=a".
    for (int i = 0; i < 3 && fields[i] != nullptr; ++i)
        line += std::string(labels[i]) + fields[i];
    return line;
}

void TransformAction::setName(const char* value) { replaceActionText(name, value); }
void TransformAction::setInputFormat(const char* value) { replaceActionText(inputFormat, value); }
void TransformAction::setOutputFormat(const char* value) { replaceActionText(outputFormat, value); }

// ---- svrActionList ----

int svrActionNode::setAction(TransformAction* value)
{
    // The node owns its action: the one held before is deleted, even when value is null.
    clear();
    if (value == nullptr)
        return -1;
    action = value;
    return 0;
}

void svrActionNode::clear()
{
    delete action;
    action = nullptr;
}

int svrActionList::add(TransformAction* action)
{
    // On -1 and -2 the action still belongs to the caller, who has to delete it. On 0 the list
    // owns it and deletes it in clear().
    if (action == nullptr)
        return -1;
    svrActionNode* node = new (std::nothrow) svrActionNode();
    if (node == nullptr)
        return -2;
    node->setAction(action);
    action->setLast(true);
    // The last mark moves from the old tail to the new node, while first is set only on the node
    // that starts the list. A single action is therefore both first and last.
    if (tail != nullptr) {
        if (tail->action != nullptr)
            tail->action->setLast(false);
        tail->next = node;
        tail = node;
    } else {
        head = tail = node;
        action->setFirst(true);
    }
    ++count;
    return 0;
}

void svrActionList::clear()
{
    for (svrActionNode* node = head; node != nullptr;) {
        // Read before the node is deleted, as the link goes with it.
        svrActionNode* next = node->next;
        node->clear();
        delete node;
        node = next;
    }
    head = tail = nullptr;
    count = 0;
}

// ---- TransformScenario ----

svrActionList* TransformScenario::buildActionsList(TransformRequest* request)
{
    // Returns a new list that the caller has to delete, holding at least one action; failures are
    // thrown as texts.
    SCN_DEBUG("Building actions list for transformation scenario");
    const char* inputFormat = request->getModuleOption("vmr", "settings", "InputFormat");
    const char* outputFormat = request->getOutputFormat() != nullptr ? request->getOutputFormat() : "pdf";
    SCN_DEBUG("Evaluating actions for " << svrOrNull(inputFormat) << "2" << outputFormat
                                        << " transformation scenario");
    if (sameText(inputFormat, "html")) {
        const char* merge = request->getModuleOption("vmr", "settings", "FileCreationMode");
        bool merging = merge != nullptr && sameText(merge, "doc_merge");
        // Owns the list until release() at the end, so a throw in between frees it along with the
        // actions already added.
        std::unique_ptr<svrActionList> list(new (std::nothrow) svrActionList());
        if (!list)
            throw "Unable to allocate actions list to execute transform scenario";
        // HTML becomes PDF or SVG in one action. Other outputs take two: for "png" the chain is
        // "html2pdf" followed by "pdf2png".
        bool direct = sameText(outputFormat, "pdf") || sameText(outputFormat, "svg");
        TransformAction* html = new (std::nothrow) H2XTransformAction();
        if (html == nullptr)
            throw "Unable to allocate h2x transform action";
        html->setName(direct ? (std::string(inputFormat) + "2" + outputFormat).c_str()
                             : (std::string(inputFormat) + "2pdf").c_str());
        html->setInputFormat(inputFormat);
        html->setOutputFormat(direct ? outputFormat : "pdf");
        // A file is the hand-over between the two actions. For the last action of the chain
        // execute replaces this mode with the one the request asks for.
        html->setOutputMode(TransformRequest::OUTPUT_FILE);
        html->setMerge(merging);
        // A failed add leaves the action outside the list, so it has to be deleted here.
        if (list->add(html) != 0) {
            delete html;
            throw "Unable to allocate actions list to execute transform scenario";
        }
        if (direct) {
            SCN_DEBUG("Actions list: " << inputFormat << "2" << outputFormat);
        } else {
            // Anything but PDF is made by the library from the HTML action's PDF.
            TransformAction* library = new (std::nothrow) VMRTransformAction();
            if (library == nullptr)
                throw "Unable to allocate vmr transform action";
            library->setName((std::string("pdf2") + outputFormat).c_str());
            library->setInputFormat("pdf");
            library->setOutputFormat(outputFormat);
            library->setOutputMode(TransformRequest::OUTPUT_FILE);
            // Both steps must agree on merging, so the second copies the setting of the first.
            library->setMerge(html->isMerge());
            if (list->add(library) != 0) {
                delete library;
                throw "Unable to allocate actions list to execute transform scenario";
            }
            SCN_DEBUG("Actions list: " << inputFormat << "2pdf, pdf2" << outputFormat);
        }
        SCN_DEBUG("Building actions list for transformation scenario done");
        return list.release();
    }
    // Other inputs take a single library action. A missing format is replaced by "any", which
    // gives a name such as "any2pdf" and is also what the action gets as its input format.
    if (inputFormat == nullptr)
        inputFormat = "any";
    std::unique_ptr<svrActionList> list(new (std::nothrow) svrActionList());
    if (!list)
        throw "Unable to allocate actions list to execute transformation scenario";
    TransformAction* action = new (std::nothrow) VMRTransformAction();
    if (action == nullptr)
        throw "Unable to allocate vmr transform action";
    std::string name = std::string(inputFormat) + "2" + outputFormat;
    action->setName(name.c_str());
    action->setInputFormat(inputFormat);
    action->setOutputFormat(outputFormat);
    action->setOutputMode(TransformRequest::OUTPUT_FILE);
    if (list->add(action) != 0) {
        delete action;
        throw "Unable to allocate actions list to execute transformation scenario";
    }
    SCN_DEBUG("Actions list: " << name);
    SCN_DEBUG("Building actions list for transformation scenario done");
    return list.release();
}

int TransformScenario::execute(TransformRequest* request, Response* response)
{
    SCN_DEBUG("Executing transformation scenario");
    if (response == nullptr)
        throw "Null response to execute on TransformScenario";
    if (request == nullptr)
        throw "Null request to execute on TransformScenario";
    // Lives outside the try block and is destroyed on each way out, a throw included, which
    // releases an owned buffer record and deletes temporary files.
    svrActionParam param;
    std::unique_ptr<svrActionList> list;
    int rc = 0;
    try {
        list.reset(buildActionsList(request));
        if (!list)
            throw "Could determine the actions required for request needed scenario";
        // Only the last action delivers in the way the request wants; one before it keeps writing
        // a file. getTail() can be used unchecked because buildActionsList does not return an
        // empty list.
        list->getTail()->action->setOutputMode(request->getOutputMode());
        param.request = request;
        const char* urls = nullptr;
        if (request->getInputBuffer() != nullptr) {
            // Not owned: the buffer stays the request's, so the param only points to it.
            param.setInputBuffer(request->getInputBuffer(), false);
            SCN_DEBUG("Action parameter set with input buffer");
        } else {
            // The user's files are never deleted.
            urls = request->getInputURLs();
            param.setInputURLs(urls, false);
            SCN_DEBUG("Action parameter set with input urls (" << svrOrNull(param.inputURLs) << ")");
        }
        // A negative result stops the chain, and the output part below is then skipped.
        for (svrActionNode* node = list->getHead(); node != nullptr && rc >= 0; node = node->next) {
            TransformAction* action = node->action;
            SCN_DEBUG("Transformation for action " << svrOrNull(action->getName()) << " started");
            rc = action->transform(&param);
            SCN_DEBUG("Transformation for action " << svrOrNull(action->getName()) << " ended, rc=" << rc);
        }
        if (rc >= 0) {
            svrBuffer* output = param.inputBuffer;
            // A buffer other than the request's own was made by an action. The same pointer means
            // no new document in memory, and the file names are looked at instead.
            if (output != nullptr && output != request->getInputBuffer()) {
                // The response takes over the library's output bytes; the
                // record the last action left is released here.
                response->setBuffer(output->data, output->length, output->name, output->fileName, output->dataType,
                                    Response::RELEASE_FREE);
                response->addProperty("OutputFormat", output->dataType);
                // The bytes now belong to the response, so the record has to forget them before it
                // is deleted.
                output->data = nullptr;
                output->length = 0;
                // Noted before the param lets go of the record: setInputBuffer deletes an owned
                // one itself, the other kind is deleted here, so it happens exactly once.
                bool owned = param.ownsInputBuffer;
                param.setInputBuffer(nullptr, false);
                if (!owned)
                    delete output;
            } else if (param.inputURLs != nullptr && *param.inputURLs != '\0') {
                // The output files outlive the run.
                param.deleteInputFiles = false;
                // The files by their names: the client is not told the
                // server's folders.
                std::string quoted = "\"" + svrWithoutFolders(param.inputURLs) + "\"";
                response->addProperty("Filename", quoted.c_str());
                if (param.statisticsOn)
                    response->addStatProperty("OutputFilename", quoted.c_str());
            }
        }
        // Also reached after a negative result, so a failed run can still report its statistics.
        if (param.statisticsOn) {
            auto count = [&](const char* name, int value) {
                // Zero counts are left out rather than reported as 0.
                if (value > 0)
                    response->addStatProperty(name, std::to_string(value).c_str());
            };
            count("InputPageCount", param.inputPageCount);
            // Uses the request's names, not param.inputURLs, which an action may have replaced by
            // now. It is null when the input was a buffer.
            if (urls != nullptr) {
                bool json = request->getResponseFormat() == Request::FORMAT_JSON;
                // For "a.html,b.html" JSON gets [ "a.html","b.html" ] and other formats get
                // "a.html","b.html". Quotes and backslashes inside a name are escaped for JSON
                // only.
                std::string names = json ? "[ \"" : "\"";
                for (const char* c = urls; *c != '\0'; ++c) {
                    if (*c == ',')
                        names += "\",\"";
                    else if (json && (*c == '"' || *c == '\\'))
                        names += std::string("\\") + *c;
                    else
                        names += *c;
                }
                names += json ? "\" ]" : "\"";
                response->addStatProperty("InputFilenames", names.c_str());
            }
            count("FileCount", param.fileCount);
            count("DocumentCount", param.documentCount);
            count("PageCount", param.pageCount);
        }
    } catch (Exception*) {
        throw;
    } catch (const char*) {
        throw;
    } catch (...) {
        // Exception pointers and texts pass through unchanged above; anything else, std::bad_alloc
        // for instance, reaches the caller as this text.
        throw "Unknown error on TransformScenario";
    }
    SCN_DEBUG("Executing transformation scenario done");
    return rc;
}
