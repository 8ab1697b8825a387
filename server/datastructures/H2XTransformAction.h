// The action that turns HTML pages (files, addresses or an upload) into PDF
// or images through the HTML module; it leaves its result in the
// svrActionParam: a document in memory, or the names of the files written.
#ifndef SVR_H2XTRANSFORMACTION_H
#define SVR_H2XTRANSFORMACTION_H

#include "TransformScenario.h"

#include <string>

enum _h2x_api {
    H2X_API_NONE = 0,
    H2X_API_FILE_IN_BUFFER_OUT = 3,
    H2X_API_FILE_IN_FILE_OUT = 4,
    H2X_API_URL_IN_BUFFER_OUT = 5,
    H2X_API_URL_IN_FILE_OUT = 6
};

class H2XTransformAction : public TransformAction {
public:
    // Removes the request's folder of intermediate files unless debug
    // logging keeps it.
    ~H2XTransformAction() override;

    // 0 done, -1 no parameter or request, -100 stopped by a terminate signal
    // before the conversion; throws on failures.
    int transform(svrActionParam* param) override;

    _h2x_api chooseAPI(svrActionParam* param);
    // Caches the input buffer as a file of the request's folder and makes it
    // the input.
    int setupParamsForBufferInAnyOut(svrActionParam* param);

private:
    // The request's own folder under the temporary folder, made on first use.
    const std::string& requestFolder();
    std::string folder;
};

#endif
