#pragma once
// Reader of register template files: one register address and one value per
// line, with comment lines, empty lines and command lines (".NAME=value")
// between them. The bring-up opens one template per chip and video standard.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "halvard/HalvardApi.h"

// One entry of the table that LoadTemplate collects.
struct HALVARD_API CTemplateEntry {
    int address = 0;
    std::string valueText;
    std::string thirdText;
};

class HALVARD_API CRegisterLoader {
public:
    static constexpr int kMaxTokens = 10;
    static constexpr int kFileNameSize = 260;
    // 255 characters and the terminator.
    static constexpr int kLineSize = 256;
    static constexpr char kDefaultCommentChar = ';';
    static constexpr char kCommandChar = '.';

    CRegisterLoader();
    explicit CRegisterLoader(const char* fileName);
    ~CRegisterLoader();
    CRegisterLoader(const CRegisterLoader&) = delete;
    CRegisterLoader& operator=(const CRegisterLoader&) = delete;

    void Initialize(const char* fileName);
    int GotoNextEntry();
    int GetNextAddressData(int& address, int& value);
    int GetAddress();
    int GetValue();
    void SetCommentChar(char c);
    void LoadTemplate();
    void ProcessCommand(std::string line);
    unsigned int GetVariableValue(const char* name);

    // Read-only views of what the loader collected.
    const std::vector<CTemplateEntry>& GetEntries() const { return m_entries; }
    const std::vector<std::string>& GetCommands() const { return m_commands; }
    int GetLongestValueText() const { return m_longestValueText; }
    int GetLargestAddress() const { return m_largestAddress; }
    int GetTokenCount() const { return m_tokenCount; }
    const char* GetToken(int index) const;
    bool IsOpen() const { return m_file != nullptr; }

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    // One line of at most 255 characters, CR LF read as LF; false when no
    // character could be read.
    bool ReadLine();
    // Splits the line from `start` into tokens and stores them.
    void Tokenize(char* start);
    // The next token after the tokenizer's position, or null.
    char* NextToken();

    std::vector<CTemplateEntry> m_entries;
    std::vector<std::string> m_commands;
    int m_longestValueText = 0;
    int m_largestAddress = 0;
    std::unique_ptr<std::FILE, FileCloser> m_file;
    char m_fileName[kFileNameSize] = {};
    char m_line[kLineSize] = {};
    char* m_tokens[kMaxTokens] = {};
    char m_commentChar = kDefaultCommentChar;
    int m_address = 0;
    int m_value = 0;
    int m_tokenCount = 0;
    // Where the tokenizer goes on within the line; null once it is used up.
    char* m_tokenPos = nullptr;
};
