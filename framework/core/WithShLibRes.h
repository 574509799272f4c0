// The bundle resource scope: while a WithShLibRes lives, the deliverable's own resource map is the
// current resource file; its destructor makes the file that was current before current again.
//
// The map is found through the deliverable's own bundle identifier, opened once per deliverable and
// kept for the life of the loaded module. A scope that ends with no map leaves the current file alone.
// The scope has one form per kind of host, chosen from what the build says about the deliverable
// (GetKorrinDeliverable):
//  - Digidesign (RTAS/AS): a scope that finds no map open opens it by identifier; when that fails it
//    prints "CFBundleOpenBundleResourceMap Reserror:%d" and tries the bundle resource
//    "Brillec Receive.rsrc" instead ("FSOpenResFile Reserror:%d" when that fails too); the next scope
//    tries again. Init(short) adopts an open resource file as the map.
//  - Audio Unit and VST: the first scope that finds the bundle opens its map; a failed look-up is
//    retried by the next scope. No console message, no fallback file; Init(short) only logs.
//  - MAS: the format's own scope object, installed by the adapter when the deliverable loads (UseForm).
// A program that is not a deliverable (a test, a tool) gets the Digidesign form's opening, fallback
// and messages, but Init(short) adopts nothing: it cannot know that the current file is its own.
// Host UI thread only, like the Resource Manager's current file.
#pragma once

#include "platform/toolbox/Files.h"
#include "platform/toolbox/MacTypes.h"

class WithShLibRes
{
public:
    WithShLibRes();
    ~WithShLibRes();
    WithShLibRes(const WithShLibRes&) = delete;
    WithShLibRes& operator=(const WithShLibRes&) = delete;

    // Opens the map by bundle identifier when none is open; logs
    // "WithShLibRes::Init failed to open resource map" when that leaves none open. Returns ResError().
    static OSErr Init();
    // Digidesign form: adopts the open resource file refNum as the plug-in's map and makes fAliasToLib
    // to its file; returns the file system's error (the map is adopted even so). Other forms (the Audio
    // Unit and VST adapters call it at start with the current resource file): logs
    // "WithShLibRes::Init NO BUNDLE %s" with the bundle identifier, changes nothing, returns noErr.
    static OSErr Init(short refNum);
    // Makes fAliasToLib from the FSSpec (nothing reads it back) and returns the error; nothing in the
    // Audio Unit and VST form.
    static OSErr Init(FSSpec* file);
    // The map's reference, opening it first when none is open (the Audio Unit and VST form opens
    // nothing here); -1 when there is none.
    static short GetShLibResRef();

    // The identifier to look the bundle up by: the deliverable's own, unless a test or a simulated
    // host that is not a deliverable names one here (null goes back to the deliverable's own).
    static void UseBundleIdentifier(const char* identifier);
    static const char* GetBundleIdentifier();
    // Closes the map and forgets it and the bundle, so the next scope opens it anew (tests only).
    static void ForgetMap();

    // A host format whose own library provides the scope installs it when the deliverable loads (the
    // MAS form: the DevKit's BundleResources::WithResourceMap). While installed, a scope only makes and
    // deletes that object, Init(short) and Init(FSSpec*) do nothing and GetShLibResRef() is -1. Null
    // goes back to the form above.
    struct Form {
        void* (*open)();            // makes the format's scope object (the bundle's map current)
        void (*close)(void* scope); // deletes it (the previous file current again)
    };
    static void UseForm(const Form* form);

    static short fShLibRes;    // the map's reference; -1 (65535) while none is open
    static Handle fAliasToLib; // an alias to the plug-in file, or null

private:
    friend class KorrinResources;
    static bool OpenByIdentifier(); // the map by bundle identifier, once; true when one is open
    static const Form* fForm;
    short fSaved;
    void* fFormScope = nullptr; // the format's scope object, when a form is installed
};

// A companion that no deliverable constructs: reads single resources from the plug-in's map.
class KorrinResources
{
public:
    // Opens the map as the scope does (without the fallback file); prints
    // "KorrinResources::KorrinResources openBundleResourceMap error:%d" on failure.
    KorrinResources();
    // Null without a map; else Get1Resource(type, id) from the plug-in's map, with the file that was
    // current before made current again.
    Handle resource(unsigned long type, short id);
};
