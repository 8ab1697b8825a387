#ifndef VMRANSWERINGSCRIPT_H
#define VMRANSWERINGSCRIPT_H

// A script whose per-page sub answers from a list, one answer per call (0
// once the list is used up), counting the documents it is asked to start.

#include <cstddef>
#include <utility>
#include <vector>

#include "zorSFMethodsFactory.h"

class vmrAnsweringScript : public zorSFMethodsFactory
{
public:
    explicit vmrAnsweringScript(std::vector<int> a) : answers(std::move(a)) {}
    int documents = 0;

protected:
    int runInitializeDoc(zorDocument*) override
    {
        ++documents;
        return 0;
    }
    int runVelmora() override { return next < answers.size() ? answers[next++] : 0; }

private:
    std::vector<int> answers;
    size_t next = 0;
};

#endif
