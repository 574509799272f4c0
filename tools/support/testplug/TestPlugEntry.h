// The C entry points of the test bundles (solvane-testplug, solvane-testplug-copy), for loaders that
// dlopen them: the bundle test and the demo. Each instance is a test host with the test plug-in.
#pragma once

#include <cstdint>

struct TestPlugInstance;

extern "C" {
// A new instance at the rate, block size and variant (0: 1 -> 1, 1: 2 -> 2); null on failure.
TestPlugInstance* TestPlugCreate(double sampleRate, uint32_t blockSize, int32_t variant);
void TestPlugDestroy(TestPlugInstance* instance);
int32_t TestPlugNumInputs(TestPlugInstance* instance);
int32_t TestPlugNumOutputs(TestPlugInstance* instance);
int32_t TestPlugLatency(TestPlugInstance* instance);
// One host render call of any size.
void TestPlugProcess(TestPlugInstance* instance, float** inputs, float** outputs, uint32_t frames);
// Through the settings, as an editor would (the host echoes automatable values).
void TestPlugSetParameter(TestPlugInstance* instance, uint32_t id, float value);
float TestPlugGetParameter(TestPlugInstance* instance, uint32_t id);
// The unique ID a new message object of this bundle gets (the bundle's own counter).
int32_t TestPlugNewTransceiverID(void);
// Instances alive in this bundle.
int32_t TestPlugCountInstances(void);
// 'STR ' 128 of this bundle's own resource map into out (NUL-terminated); its length or -1.
int32_t TestPlugResourceText(char* out, int32_t capacity);
// The identifier compiled into this bundle.
const char* TestPlugBundleIdentifier(void);
}

using TestPlugCreateFn = TestPlugInstance* (*)(double, uint32_t, int32_t);
using TestPlugDestroyFn = void (*)(TestPlugInstance*);
using TestPlugCountFn = int32_t (*)(TestPlugInstance*);
using TestPlugProcessFn = void (*)(TestPlugInstance*, float**, float**, uint32_t);
using TestPlugSetParameterFn = void (*)(TestPlugInstance*, uint32_t, float);
using TestPlugGetParameterFn = float (*)(TestPlugInstance*, uint32_t);
using TestPlugGlobalFn = int32_t (*)(void);
using TestPlugResourceTextFn = int32_t (*)(char*, int32_t);
using TestPlugIdentifierFn = const char* (*)(void);
