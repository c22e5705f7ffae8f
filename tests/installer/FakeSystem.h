#pragma once
// A fake operating system for the installer's tests: answers from its public
// fields and records every process run, file deletion and key deletion.

#include <cstdint>
#include <string>
#include <vector>

#include "installer/KvProgram.h"
#include "installer/KvSystem.h"

struct ProcessRun {
  std::wstring program;
  std::wstring command_line;
  std::wstring working_directory;
};

struct KeyDeletion {
  KvRootKey root;
  std::wstring sub_key;
};

class FakeSystem : public KvSystem {
 public:
  // Answers.
  bool can_start = true;
  std::uint32_t tool_exit_code = 0;
  bool have_program_directory = true;
  std::wstring program_directory_path = L"C:\\Program Files\\Korvan";
  bool have_system_root = true;
  std::wstring system_root_path = L"C:\\Windows";
  bool deletions_succeed = true;
  bool administrator_test_works = true;
  bool administrator = true;
  bool wow64_query_works = true;
  bool wow64 = false;
  unsigned architecture = 9;

  // Records.
  std::vector<ProcessRun> runs;
  std::vector<std::wstring> deleted_files;
  std::vector<KeyDeletion> deleted_keys;

  bool run_process(const std::wstring& program, const std::wstring& command_line,
                   const std::wstring& working_directory, std::uint32_t& exit_code) override {
    if (!can_start) return false;
    runs.push_back({program, command_line, working_directory});
    exit_code = tool_exit_code;
    return true;
  }
  bool program_directory(std::wstring& directory) override {
    if (have_program_directory) directory = program_directory_path;
    return have_program_directory;
  }
  bool system_root(std::wstring& directory) override {
    if (have_system_root) directory = system_root_path;
    return have_system_root;
  }
  bool delete_file(const std::wstring& path) override {
    deleted_files.push_back(path);
    return deletions_succeed;
  }
  bool delete_registry_key(KvRootKey root, const std::wstring& sub_key) override {
    deleted_keys.push_back({root, sub_key});
    return deletions_succeed;
  }
  bool is_administrator(bool& member) override {
    member = administrator;
    return administrator_test_works;
  }
  bool is_wow64(bool& emulated) override {
    emulated = wow64;
    return wow64_query_works;
  }
  unsigned processor_architecture() override { return architecture; }

  // The arguments of each run: its command line after the quoted program.
  std::vector<std::wstring> tool_arguments() const {
    std::vector<std::wstring> arguments;
    for (const ProcessRun& run : runs) {
      const std::wstring head = L"\"" + run.program + L"\" ";
      arguments.push_back(run.command_line.compare(0, head.size(), head) == 0 ? run.command_line.substr(head.size())
                                                                              : L"<no quoted program: " +
                                                                                    run.command_line + L">");
    }
    return arguments;
  }
};

// Records what the program asked of its windows; the wizard, when asked for,
// runs `wizard_script` over the flow.
class FakeFrontEnd : public KvFrontEnd {
 public:
  int administrator_messages = 0;
  int wizards = 0;
  void (*wizard_script)(KvWizardFlow&) = nullptr;

  void show_not_administrator() override { ++administrator_messages; }
  void run_wizard(KvWizardFlow& flow) override {
    ++wizards;
    if (wizard_script) wizard_script(flow);
  }
};
