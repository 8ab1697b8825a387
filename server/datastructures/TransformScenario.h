// A transform request carried out as a chain of actions: each action reads
// what the one before it left in the shared svrActionParam, and the last
// one's result (a document in memory or the names of written files) and the
// statistics of the last library run go into the Response.
#ifndef SVR_TRANSFORMSCENARIO_H
#define SVR_TRANSFORMSCENARIO_H

#include <string>

class Response;
class TransformRequest;
struct svrBuffer;
class svrPropertyList;

struct svrActionParam {
    svrBuffer* inputBuffer = nullptr;
    // When set, the record (its texts, not its data) is destroyed with it.
    bool ownsInputBuffer = false;
    char* inputURLs = nullptr;
    // When set, the files named in inputURLs are deleted with the text.
    bool deleteInputFiles = false;
    char* imageFormat = nullptr;
    TransformRequest* request = nullptr;
    bool statisticsOn = false;
    int inputPageCount = 0;
    int documentCount = 0;
    int pageCount = 0;
    int fileCount = 0;

    svrActionParam() = default;
    ~svrActionParam();
    svrActionParam(const svrActionParam&) = delete;
    svrActionParam& operator=(const svrActionParam&) = delete;

    void setInputBuffer(svrBuffer* buffer, bool owns);
    // A null or empty text leaves none.
    void setInputURLs(const char* urls, bool deleteFiles);
};

class TransformAction {
public:
    TransformAction() = default;
    virtual ~TransformAction();
    TransformAction(const TransformAction&) = delete;
    TransformAction& operator=(const TransformAction&) = delete;

    // 0 or more done; a negative result stops the chain.
    virtual int transform(svrActionParam* param) = 0;

    const char* getName() const { return name; }
    void setName(const char* value);
    const char* getInputFormat() const { return inputFormat; }
    void setInputFormat(const char* value);
    const char* getOutputFormat() const { return outputFormat; }
    void setOutputFormat(const char* value);
    int getOutputMode() const { return outputMode; }
    void setOutputMode(int value) { outputMode = value; }
    bool isFirst() const { return first; }
    void setFirst(bool value) { first = value; }
    bool isLast() const { return last; }
    void setLast(bool value) { last = value; }
    bool isMerge() const { return merge; }
    void setMerge(bool value) { merge = value; }

    // "Document Buffer: Length=" and the length, then the name, file name and
    // data type as far as they are set: the log line of a buffer input.
    static std::string describeBuffer(const svrBuffer* buffer);

private:
    char* name = nullptr;
    char* inputFormat = nullptr;
    char* outputFormat = nullptr;
    int outputMode = 0;
    bool first = false;
    bool last = false;
    bool merge = false;
};

struct svrActionNode {
    TransformAction* action = nullptr;
    svrActionNode* next = nullptr;

    // -1 for a null action (the node is then empty).
    int setAction(TransformAction* value);
    void clear();
};

class svrActionList {
public:
    svrActionList() = default;
    ~svrActionList() { clear(); }
    svrActionList(const svrActionList&) = delete;
    svrActionList& operator=(const svrActionList&) = delete;

    // -1 null action, -2 no node, 0 appended (and marked last).
    int add(TransformAction* action);
    void clear();

    svrActionNode* getHead() const { return head; }
    svrActionNode* getTail() const { return tail; }
    int getCount() const { return count; }

private:
    svrActionNode* head = nullptr;
    svrActionNode* tail = nullptr;
    int count = 0;
};

class TransformScenario {
public:
    // The last action's result; throws what an action throws.
    static int execute(TransformRequest* request, Response* response);
    static svrActionList* buildActionsList(TransformRequest* request);
};

#endif
