// STRU inputs as whole processes: which inputs are read as STRU, the files
// their POSCAR and moments are written to, outputs that would be inputs, the
// POSCAR's bytes with what it does not carry told, refusals in the lines a
// batch prints, and a round trip through both directions.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support.hpp"

using namespace testing_support;

namespace {

const std::string gan = example_file("gan", "POSCAR");
const std::string gan_stru = example_file("gan", "STRU");

// What velkorin writes from the gan STRU.
const std::string gan_vasp =
    "Ga1 N2\n"
    "  2\n"
    "                   1.5                     0                     0\n"
    "                     0                   1.5                     0\n"
    "                     0                     0                     2\n"
    "   Ga    N\n"
    "    1    2\n"
    "Direct\n"
    "                     0                     0                     0\n"
    "                   0.5                   0.5                  0.25\n"
    "                   0.5                   0.5                  0.75\n";

// A STRU as another program writes one: comments of both kinds, a flag held,
// a velocity, a moment with its angles, lambda and sc, an unknown section.
const std::string fe_stru =
    "// relaxed\n"
    "ATOMIC_SPECIES\n"
    "Fe 55.845 Fe_ONCV.upf upf201  # iron\n"
    "\n"
    "ABFS_ORBITAL\n"
    "abfs.orb\n"
    "LATTICE_CONSTANT\n"
    "5.4\n"
    "LATTICE_VECTORS\n"
    "1 0 0 // a\n"
    "0 1 0\n"
    "0 0 1\n"
    "ATOMIC_POSITIONS\n"
    "Direct\n"
    "Fe\n"
    "2.5\n"
    "2\n"
    "0 0 0 m 1 0 1 v 0.1 0 0 lambda 1 sc 1\n"
    "0.5 0.5 0.5 mag 1.5 angle1 90 angle2 90\n";

const std::string fe_vasp =
    "Fe2\n"
    "  2.8575571446\n"
    "                     1                     0                     0\n"
    "                     0                     1                     0\n"
    "                     0                     0                     1\n"
    "   Fe\n"
    "    2\n"
    "Selective dynamics\n"
    "Direct\n"
    "                     0                     0                     0  T  F  T\n"
    "                   0.5                   0.5                   0.5  T  T  T\n";

// Which files a run writes, by what its inputs are and how they are named.
TEST(StruInputs, TheLayoutIsTakenFromTheFirstLineAndThePoscarWrittenBesideTheInput) {
    struct row_ {
        const char* what;
        std::map<std::string, std::string> files;
        std::vector<std::string> args;
        std::map<std::string, std::string> written;  // files that must hold these bytes afterwards
        std::vector<std::string> absent;             // files that must not exist afterwards
        std::string out;
    } rows[] = {
        {"a STRU beside its run", {{"run/STRU", gan_stru}}, {"run/STRU"}, {{"run/STRU.vasp", gan_vasp}}, {"run/STRU.vasp.vasp"}, ""},
        {"a relaxed structure", {{"OUT/STRU_ION_D", gan_stru}}, {"OUT/STRU_ION_D"}, {{"OUT/STRU_ION_D.vasp", gan_vasp}}, {"OUT/STRU"}, ""},
        {"comments and blank lines before the first keyword", {{"s", "\n  # made by hand\n// and this\n\t\n" + gan_stru}}, {"s"},
         {{"s.vasp", gan_vasp}}, {"STRU"}, ""},
        {"a POSCAR whose title is a comment", {{"p/POSCAR", "# ATOMIC_SPECIES\n" + gan.substr(gan.find('\n') + 1)}}, {"p/POSCAR"},
         {{"p/STRU", stru_of("# ATOMIC_SPECIES\n" + gan.substr(gan.find('\n') + 1))}}, {"p/POSCAR.vasp"}, ""},
        {"a gzipped STRU", {{"s.gz", gzipped(gan_stru)}}, {"s.gz"}, {{"s.gz.vasp", gan_vasp}}, {}, ""},
        {"--from stru and a directory", {{"run/STRU", gan_stru}, {"run/POSCAR", gan}}, {"--from", "stru", "run"},
         {{"run/STRU.vasp", gan_vasp}, {"run/STRU", gan_stru}}, {}, ""},
        {"--from stru and no input", {{"STRU", gan_stru}}, {"--from", "stru"}, {{"STRU.vasp", gan_vasp}}, {}, ""},
        {"a directory without --from holds a POSCAR", {{"run/POSCAR", gan}, {"run/STRU", gan_stru}}, {"run"},
         {{"run/STRU", stru_of(gan)}}, {"run/STRU.vasp"}, ""},
        {"-o a directory", {{"OUT/STRU_ION_D", gan_stru}, {"view/x", ""}}, {"-o", "view", "OUT/STRU_ION_D"},
         {{"view/STRU_ION_D.vasp", gan_vasp}}, {"OUT/STRU_ION_D.vasp"}, ""},
        {"--name", {{"run/STRU", gan_stru}}, {"--name", "start.vasp", "run/STRU"}, {{"run/start.vasp", gan_vasp}}, {"run/STRU.vasp"}, ""},
        {"standard output", {{"run/STRU", gan_stru}}, {"-o", "-", "run/STRU"}, {}, {"run/STRU.vasp"}, gan_vasp},
        {"a batch of both layouts", {{"a/POSCAR", gan}, {"b/STRU", gan_stru}}, {"-q", "a", "b/STRU"},
         {{"a/STRU", stru_of(gan)}, {"b/STRU.vasp", gan_vasp}}, {}, ""},
        {"--check writes nothing", {{"run/STRU", gan_stru}}, {"--check", "run/STRU"}, {}, {"run/STRU.vasp"}, ""},
        {"a POSCAR named .vasp is a POSCAR", {{"run/STRU.vasp", gan}, {"run/STRU", gan_stru}}, {"-n", "run/STRU.vasp"},
         {{"run/STRU", gan_stru}}, {}, ""},
    };
    for (const row_& r : rows) {
        SCOPED_TRACE(r.what);
        scratch_dir d;
        put_files(d, r.files);
        const run_result got = run_velkorin(d.path, r.args);
        EXPECT_EQ(got.status, 0) << got.err;
        EXPECT_EQ(got.out, r.out);
        for (const auto& [name, bytes] : r.written) EXPECT_EQ(d.get(name), bytes) << name;
        for (const std::string& name : r.absent) EXPECT_FALSE(d.get(name)) << name;
    }
}

// Standard input: its first lines decide, whether plain or gzip, through a pipe too.
TEST(StruInputs, StandardInputIsLookedAtBeforeItIsRead) {
    scratch_dir d;
    put_files(d, {{"s", "// from a pipe\n" + gan_stru}, {"s.gz", gzipped(gan_stru)}, {"p", gan}});
    for (const char* in : {"s", "s.gz"}) {
        run_result got = run_velkorin(d.path, {"-"}, {}, d.file(in));
        EXPECT_EQ(got.status, 0) << in;
        EXPECT_EQ(got.out, gan_vasp) << in;
        got = run_program("/bin/sh", d.path, {"-c", std::string("cat ") + in + " | " VELKORIN_BIN " -"});
        EXPECT_EQ(got.out, gan_vasp) << in;
    }
    const run_result got = run_velkorin(d.path, {"-"}, {}, d.file("p"));
    EXPECT_EQ(got.out, stru_of(gan));
}

// The POSCAR's bytes, the line that tells what it leaves out, the report's line,
// and the moments when asked for.
TEST(StruInputs, WhatThePoscarDoesNotCarryIsTold) {
    scratch_dir d;
    put_files(d, {{"fe/STRU", fe_stru}});
    run_result got = run_velkorin(d.path, {"--report", "r.json", "fe/STRU"});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "fe/STRU: not carried into POSCAR: velocities, lambda, sc, moments (give --magmom-out FILE)\n");
    EXPECT_EQ(d.get("fe/STRU.vasp"), fe_vasp);
    EXPECT_EQ(d.get("r.json"), "{\"input\": \"fe/STRU\", \"output\": \"fe/STRU.vasp\", \"status\": 0, \"message\": \"\", "
                               "\"labels_from\": \"stru\", \"dropped\": [\"velocities\", \"lambda\", \"sc\", \"moments\"]}\n");

    got = run_velkorin(d.path, {"-q", "--magmom-out", "fe/INCAR.magmom", "--report", "r.json", "fe/STRU"});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, "");
    // 2.5 along z for the first atom, 1.5 along y for the second (angle1 90, angle2 90).
    EXPECT_EQ(d.get("fe/INCAR.magmom"), "MAGMOM = 2*0 2.5 0 1.5 0\n");
    EXPECT_EQ(d.get("r.json"), "{\"input\": \"fe/STRU\", \"output\": \"fe/STRU.vasp\", \"status\": 0, \"message\": \"\", "
                               "\"labels_from\": \"stru\", \"dropped\": [\"velocities\", \"lambda\", \"sc\"]}\n");

    // Several inputs: the name beside each output; species options have nothing to do with them.
    put_files(d, {{"a/STRU", gan_stru}, {"b/POSCAR", gan}});
    got = run_velkorin(d.path, {"-q", "--magmom-out", "MAGMOM", "--mass", "auto", "a/STRU", "b"});
    EXPECT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(d.get("a/MAGMOM"), "MAGMOM = 3*0\n");
    EXPECT_FALSE(d.get("b/MAGMOM"));
    EXPECT_EQ(d.get("a/STRU.vasp"), gan_vasp);
}

// Outputs that are inputs, or one file for two outputs: usage errors before anything is read.
TEST(StruInputs, NoOutputIsAnInput) {
    struct row_ {
        const char* what;
        std::vector<std::string> args;
        std::string line;
    } rows[] = {
        {"--name of the input", {"--name", "STRU", "run/STRU"}, "'run/STRU' is the input 'run/STRU'"},
        {"a POSCAR input writing the STRU input", {"run/POSCAR", "run/STRU"}, "'run/STRU' is the input 'run/STRU'"},
        {"the moments over the input", {"--magmom-out", "run/STRU", "run/STRU"}, "'run/STRU' is the input 'run/STRU'"},
        {"the moments over the output", {"--magmom-out", "x.vasp", "-o", "x.vasp", "run/STRU"}, "--magmom-out 'x.vasp' is the output 'x.vasp'"},
        {"the report over the moments", {"--magmom-out", "m", "--report", "m", "run/STRU"}, "the report 'm' is the output 'm'"},
        {"two inputs, one moments file", {"--magmom-out", "M", "run/STRU", "run/STRU_ION_D"}, "'run/STRU' and 'run/STRU_ION_D' would both write 'run/M'"},
        {"a path with several inputs", {"--magmom-out", "x/M", "run/STRU", "run/STRU_ION_D"}, "--magmom-out needs a file name without '/' with several inputs, not 'x/M'"},
        {"--from of another layout", {"--from", "xyz", "run/STRU"}, "--from needs poscar or stru, not 'xyz'"},
    };
    for (const row_& r : rows) {
        SCOPED_TRACE(r.what);
        scratch_dir d;
        put_files(d, {{"run/STRU", gan_stru}, {"run/STRU_ION_D", gan_stru}, {"run/POSCAR", gan}});
        const run_result got = run_velkorin(d.path, r.args);
        EXPECT_EQ(got.status, 8);
        EXPECT_EQ(got.err, usage_text(r.line));
        EXPECT_EQ(d.names("run"), (std::vector<std::string>{"POSCAR", "STRU", "STRU_ION_D"}));
        EXPECT_EQ(d.get("run/STRU"), gan_stru);
    }
}

// Refused STRU inputs: the batch's lines for a named input, the refusal alone on
// standard output for the run that names none; nothing written.
TEST(StruInputs, RefusalsAreToldWithTheirLine) {
    const std::string head = "ATOMIC_SPECIES\nSi 28 Si.upf\nLATTICE_CONSTANT\n10.2\n";
    const std::string vectors = "LATTICE_VECTORS\n0 0.5 0.5\n0.5 0 0.5\n0.5 0.5 0\n";
    struct row_ {
        const char* what;
        std::string stru;
        int status;
        std::string err;  // after "x/STRU: "
    } rows[] = {
        {"a word lost from a coordinate", head + vectors + "ATOMIC_POSITIONS\nDirect\nSi\n0\n2\n0 0 0\n0.25 Te 0.25\n", 7,
         "ERROR: 'Te' on line 15 of x/STRU is not a number. Stop!!!\n"},
        {"nan", head + vectors + "ATOMIC_POSITIONS\nDirect\nSi\n0\n1\nnan 0 0\n", 7,
         "ERROR: 'nan' on line 14 of x/STRU is not a number. Stop!!!\n"},
        {"a lattice by latname", head + "ATOMIC_POSITIONS\nDirect\nSi\n0\n1\n0 0 0\n", 7,
         "ERROR: x/STRU has no LATTICE_VECTORS section (a lattice named by latname is not read). Stop!!!\n"},
        {"a mode of another program", head + vectors + "ATOMIC_POSITIONS\nCrystal\nSi\n0\n1\n0 0 0\n", 7,
         "ERROR: line 10 of x/STRU should give the coordinate mode (Direct, Cartesian, Cartesian_au, Cartesian_angstrom, "
         "or a centred form). Stop!!!\n"},
        {"a flat cell", head + "LATTICE_VECTORS\n1 0 0\n0 1 0\n1 1 0\nATOMIC_POSITIONS\nDirect\nSi\n0\n1\n0 0 0\n", 2,
         "ERROR in lattice cell. Stop!!!\n"},
        {"no atoms", head + vectors + "ATOMIC_POSITIONS\nDirect\nSi\n0\n0\n", 6, "ERROR: no atoms in x/STRU. Stop!!!\n"},
        {"a number beyond range", head + vectors + "ATOMIC_POSITIONS\nDirect\nSi\n0\n1\n1e400 0 0\n", 64,
         "forrtl: severe (64): input conversion error, unit 2, file {dir}/x/STRU\n"
         "x/STRU: line 14, atom 1 of 1 of species Si: '1e400' is out of range for a number\n"},
    };
    for (const row_& r : rows) {
        SCOPED_TRACE(r.what);
        scratch_dir d;
        put_files(d, {{"x/STRU", r.stru}});
        std::string err = "x/STRU: " + r.err;
        if (const auto at = err.find("{dir}"); at != std::string::npos) err.replace(at, 5, d.path);
        run_result got = run_velkorin(d.path, {"x/STRU"});
        EXPECT_EQ(got.status, r.status);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, err);
        EXPECT_EQ(d.names("x"), std::vector<std::string>{"STRU"});
        if (r.status == 64) continue;
        // The run that names no input: the refusal as a POSCAR's, on standard output.
        put_files(d, {{"STRU", r.stru}});
        got = run_velkorin(d.path, {"--from", "stru"});
        EXPECT_EQ(got.status, r.status);
        std::string line = "   " + r.err;
        if (const auto at = line.find("x/STRU"); at != std::string::npos) line.replace(at, 6, "STRU");
        EXPECT_EQ(got.out, line);
        EXPECT_FALSE(d.get("STRU.vasp"));
    }
}

// There and back: the POSCAR of a STRU converts to the same STRU.
TEST(StruInputs, TheRoundTripThroughTheCommandLineIsExact) {
    for (const char* example : {"gan", "cartesian", "slab-selective", "volume-scale"}) {
        SCOPED_TRACE(example);
        scratch_dir d;
        put_files(d, {{"a/POSCAR", example_file(example, "POSCAR")}});
        ASSERT_EQ(run_velkorin(d.path, {"a"}).status, 0);
        ASSERT_EQ(run_velkorin(d.path, {"a/STRU"}).status, 0);
        ASSERT_EQ(run_velkorin(d.path, {"-o", "again", "a/STRU.vasp"}).status, 0);
        EXPECT_EQ(d.get("again"), d.get("a/STRU"));
    }
}

}  // namespace
