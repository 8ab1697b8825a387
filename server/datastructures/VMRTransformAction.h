// The action that converts through the transformation library: it picks the
// library entry point that fits its input and output, prepares the input
// (an upload read from its file, or another action's document),
// turns the request's library options into attributes and hands the result
// and the run's statistics on through the svrActionParam.
#ifndef SVR_VMRTRANSFORMACTION_H
#define SVR_VMRTRANSFORMACTION_H

#include "TransformScenario.h"

#include <string>
#include <vector>

struct _vmr_AttributeKeyValue;

enum _vmrsdk_api {
    VMRSDK_API_NONE = 0,
    VMRSDK_API_BUFFER_IN_BUFFER_OUT = 1,
    VMRSDK_API_FILE_IN_FILE_OUT = 4,
    VMRSDK_API_READER_IN_FILE_OUT = 6,
    VMRSDK_API_STREAM_IN_FILE_OUT = 10
};

class TransformRequest;

class VMRTransformAction : public TransformAction {
public:
    // 0 done, -1 no parameter or request, -100 stopped by a terminate signal
    // before the run; throws on failures.
    int transform(svrActionParam* param) override;

    // New nodes whose texts point into the request's module configuration;
    // null without one. The caller frees the nodes only.
    _vmr_AttributeKeyValue* buildPropertyList(svrActionParam* param);
    _vmrsdk_api chooseAPI(svrActionParam* param);
    int setupParamsForFileInFileOut(svrActionParam* param);

    // The folder an upload is cached in: made afresh with mkdtemp under the
    // temporary folder, so no name a client sends reaches outside it.
    static std::string makeCacheFolder();
    // The folders made for the request now served: removed by
    // removeCacheFolders when its process ends under it (any thread), and
    // forgotten when it ends (the request's own clean-up removed them).
    static void removeCacheFolders();
    static void forgetCacheFolders();
    // An upload's file name as a file name of the cache: its last path
    // component without leading dots, every character but letters, digits,
    // '.', '_' and '-' made '_'; empty when nothing is left.
    static std::string cacheFileName(const char* uploadName);

private:
    void nameOutputsAfterRequest(TransformRequest* request);
    // Names the scripts of the script folder and the library's log folder
    // for the run.
    void setServiceFolders(TransformRequest* request);
    // Behind another action a memory answer is made from that action's one
    // file, read into bytes (which outlive the run) and removed.
    void readIntermediate(svrActionParam* param, std::vector<unsigned char>& bytes);
    // Removes the run's cache folder and with it the cached upload.
    void removeCache(svrActionParam* param);
    std::string cacheFolder;
    // The cached upload of the file-in path: the run's single input.
    std::string cachedInput;
    // The request-and-process name that the run's page files carry; empty
    // when the run does not name them.
    std::string pageFileToken;
};

#endif
