/*
 * Compares the help texts that Command prints, character by character, with the expected ones. The
 * fixture sets up the interpreter state, redirects its output channel into a string, and lets each
 * test call helpall, help1 or syntax and then collect what was written through output. Two tables
 * hold the expected command pages and the fixed grammar definitions, and loops walk through them;
 * categories computed from theories, parameters and trace levels have a test of their own. The
 * rest covers unknown names, batch mode and disabled help. Since Istate and Command are shared by
 * all tests, the fixture reinitialises both before and after each one.
 */
#include "shell/help.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/error.h"
#include "shell/init.h"
#include "shell/istate.h"
#include "shell/out.h"

namespace kav {
namespace {

// Help output goes to a string formatter standing in for the output channel.
class HelpTest : public ::testing::Test {
 protected:
  // Runs before each test, so each starts with recorded help pages and an empty buffer. The
  // redirection comes last because it changes a member of the state that the calls before it set
  // up.
  void SetUp() override {
    init();
    Istate::init();
    // Records the help pages. It comes after Istate::init because whether pages are recorded
    // depends on Istate::help_enabled.
    Command::init();
    // The channel is given the address of out_, so it may be used just as long as the fixture
    // lives. The callback that comes with it does nothing and leaves the collected text alone.
    Istate::outchannel = Outchannel(&out_, [](Formatter*) {});
  }
  // Repeats the initialisation, so that the redirected channel and the flags some tests set are
  // not left to whatever runs next. It happens while out_ still exists, as gtest destroys the
  // fixture after TearDown.
  void TearDown() override {
    Istate::init();
    // Follows Istate::init for the same reason as in SetUp: a test that switched help off also
    // emptied the page table, and this call fills it according to the state at this point.
    Command::init();
  }

  // Returns what was printed since the last call. Taking the text also empties the buffer, which
  // the loops over the tables depend on: each page is compared alone and not with those before it.
  std::string output() {
    // Formatted output can still be pending when a command returns, so it is pushed out before the
    // text is taken.
    out_.flush();
    return out_.take();
  }

  // Turns the expected exception into a value that EXPECT_EQ can compare. Exceptions of other
  // types pass through and fail the test in gtest.
  template <class F>
  std::string message_of(F&& f) {
    try {
      f();
    } catch (const InvalidArgument& e) {
      // This is the bare message, such as "drop: no such command", without the Invalid_argument
      // wrapping that render adds.
      return e.message();
    }
    // A marker that matches no expected message, so a call that wrongly succeeds is reported as a
    // plain mismatch.
    return "(no exception)";
  }

  // Belongs to the fixture, and gtest creates a new fixture for each test, so no text carries over
  // from one test to another.
  Formatter out_;
};

// Checks the overview of all commands. Names are filled up to ten columns and followed by one
// blank, so each synopsis starts after eleven characters: assert gets five blanks, simplify three.
TEST_F(HelpTest, ListingAlignsEverySynopsisAfterTheWidestNameAndAtLeastTenColumns) {
  Command::helpall();
  // The entries are in alphabetical order and each begins with a newline, so the output opens with
  // an empty line and ends without a line break. Commands without arguments, such as forget and
  // undo, keep their padding as trailing blanks. Blanks at the end of other lines, as for dep or
  // solve, belong to the synopsis itself and appear on the command's page too. A new command needs
  // a line here as well as an entry in pages.
  EXPECT_EQ(output(),
            "\nassert     [@<ident>]  <atom>,...,<atom>"
            "\ncan        <term>"
            "\ncheck      [@<ident>]"
            "\ncmp        <term> <term>"
            "\nctxt       [@<ident>]"
            "\ndef        <ident> := <term>"
            "\ndep        [@<ident>] <th> <term> "
            "\ndiseq      [@<ident>]  <term>"
            "\ndom        [@<ident>]  <term>"
            "\nfind       [@<ident>] <th> <term> "
            "\nforget     "
            "\nget        [<parameter>] "
            "\nhelp       [<command>] | < <nonterminal> >"
            "\ninf        [@<ident>] <term>"
            "\ninv        [@<ident>] <th> <term> "
            "\nload       [@<ident>] <filename>"
            "\nmodel      [@<ident>]  <nameset>"
            "\nprop       <ident> := <prop>"
            "\nremove     <ident>"
            "\nreset      "
            "\nrestore    <ident>"
            "\nsat        [@<ident>] <prop> "
            "\nsave       [<ident>]"
            "\nset        [<parameter> := <value>] "
            "\nshow       [@<ident>] [<th>]'"
            "\nsig        <ident> : <sig>"
            "\nsigma      <term>"
            "\nsimplify   <atom>"
            "\nsolve      <th> <term> = <term> "
            "\nsplit      [@<ident>]"
            "\nsup        [@<ident>]  <term>"
            "\nsymtab     [<ident>]"
            "\ntrace      <levels>"
            "\ntyp        <ident>, ..., <ident> : <dom>"
            "\nundo       "
            "\nunsat      [@<ident>]  <atom>,...,<atom>"
            "\nuntrace    [<levels>]"
            "\nvalid      [@<ident>]  <atom>,...,<atom>");
}

// The page of every command: the sections that its texts have, in order.
const std::vector<std::pair<std::string, std::string>> pages = {
    {"assert",
     "NAME\n"
     "     assert - Add an atom to a context \n"
     "SYNOPSIS\n"
     "     assert [@<ident>]  <atom>,...,<atom>\n"
     "DESCRIPTION\n"
     " \n"
     "         An <atom> is asserted to the specified context. If <ident> \n"
     "         is omitted, then the current context is used, and otherwise\n"
     "         the context of name <ident> in the symbol table is extended.\n"
     "         There are three possible outcomes. First, <atom> is inconsistent with respect \n"
     "         to the current context. In this case, assert leaves the current context\n"
     "         unchanged and outputs ':unsat' on the standard\n"
     "         output. <atom> is valid in the current context. Again, the\n"
     "         the current context is left unchanged and ':valid' is output.\n"
     "         Otherwise, in case <atom> has neither been shown to be valid\n"
     "         nor inconsistent in the specified context, the current context is \n"
     "         modified to include new information obtained from <atom>.  \n"
     "         In addition, a new name 'si' is generated for this context and a symbol \n"
     "         table entry is added for this name. The result is of the form ':ok si}'\n"
     "EXAMPLE\n"
     "     \n"
     "       kav> assert f(v) = v.\n"
     "       :ok s1\n"
     "       kav> assert f(u) = u - 1.\n"
     "       :ok s2\n"
     "       kav> assert u = v.\n"
     "       :unsat - The conjunction of these three assertions is inconsistent\n"
     "SEE ALSO\n"
     " symtab, split"},
    {"can",
     "NAME\n"
     "     can - Canonical term w.r.t. current context. \n"
     "SYNOPSIS\n"
     "     can <term>\n"
     "DESCRIPTION\n"
     " For a term 'a', 'can a' returns a term which is a canonical representative \n"
     "        of the equivalence class of [a] as induced by the atoms in the current \n"
     "        context. If proof generation is enabled, then also a justification of the\n"
     "        equality between 'a' and 'can a' is returned. There are no side effects.\n"
     "SEE ALSO\n"
     " simplify"},
    {"check",
     "NAME\n"
     "     check - Perform complete case-split. \n"
     "SYNOPSIS\n"
     "     check [@<ident>]\n"
     "DESCRIPTION\n"
     " Check returns  ':unsat' if all case-splits fail and ':ok s'\n"
     "       if one complete case split is found to be satisfiable. In the latter case,\n"
     "       's' is a new name in the symbol table for the extension of the current\n"
     "       context with all the case splits."},
    {"cmp",
     "NAME\n"
     "     cmp - Test term ordering. \n"
     "SYNOPSIS\n"
     "     cmp <term> <term>"},
    {"ctxt",
     "NAME\n"
     "     ctxt - Output logical context. \n"
     "SYNOPSIS\n"
     "     ctxt [@<ident>]\n"
     "DESCRIPTION\n"
     " 'ctxt' returns the set of atoms asserted in the current \n"
     "           logical context, and 'ctxt@s' returns the set of asserted\n"
     "           atoms in state 's' from the symbol table. These atoms are not necessarily \n"
     "           in canonical form."},
    {"def",
     "NAME\n"
     "     def - Extend symbol table with term definition \n"
     "SYNOPSIS\n"
     "     def <ident> := <term>\n"
     "DESCRIPTION\n"
     " Extend the symbol table with a definition <ident> for a term <term>.\n"
     "         In such a context, variables <ident> are macro-expanded to <term> \n"
     "         but different <term>s obtained from the same definition are structure-shared.\n"
     "EXAMPLE\n"
     "     def x := y + z"},
    {"dep",
     "NAME\n"
     "     dep - Return the lhs dependencies for variable <term> in solution set <th>. \n"
     "SYNOPSIS\n"
     "     dep [@<ident>] <th> <term> "},
    {"diseq",
     "NAME\n"
     "     diseq - Return known disequalities. \n"
     "SYNOPSIS\n"
     "     diseq [@<ident>]  <term>\n"
     "DESCRIPTION\n"
     " Returns a list of variables known to be disequal to <term> in\n"
     "        the context <ident> or the current context if <ident> is not\n"
     "        specified. In addition, in proof generation mode, justifications\n"
     "        for each disequality are returned"},
    {"dom",
     "NAME\n"
     "     dom - Return domain constraint for <term>. \n"
     "SYNOPSIS\n"
     "     dom [@<ident>]  <term>"},
    {"find",
     "NAME\n"
     "     find - Return theory-specific interpretation for a variable. \n"
     "SYNOPSIS\n"
     "     find [@<ident>] <th> <term> \n"
     "DESCRIPTION\n"
     " If the equality [x = t] is in the solution set [<th>] , say [a], \n"
     "         then [find a x] returns [t] and otherwise [x]. The addressing, \n"
     "         say, [find@s1 a x] may be used to address the solution set for the \n"
     "         arithmetic theory in the context [s1] in the symbol table. In case,\n"
     "         addressing is omitted, the current context is investigated."},
    {"forget",
     "NAME\n"
     "     forget - Clear out current state \n"
     "SYNOPSIS\n"
     "     forget \n"
     "DESCRIPTION\n"
     " Resets the current logical context to the empty \n"
     "        context. In contrast to 'reset', all other\n"
     "        KAV data structures are left unchanged\n"
     "SEE ALSO\n"
     " reset"},
    {"get",
     "NAME\n"
     "     get - Get current value for <parameter>.  \n"
     "SYNOPSIS\n"
     "     get [<parameter>] \n"
     "SEE ALSO\n"
     " <parameter>"},
    {"help",
     "NAME\n"
     "     help - Help about KAV interactor commands and syntactic categories. \n"
     "SYNOPSIS\n"
     "     help [<command>] | < <nonterminal> >\n"
     "EXAMPLES\n"
     "     help - Display all commands\n"
     "     help help - Display this message\n"
     "     help <term> - Display definition of nonterminal <term>\n"
     "     help assert - Display description of command 'assert'"},
    {"inf",
     "NAME\n"
     "     inf - Minimize term \n"
     "SYNOPSIS\n"
     "     inf [@<ident>] <term>\n"
     "DESCRIPTION\n"
     " [inf a] returns a term [b] of the form [c0 + d1*x1 + ... + dn*xn] with\n"
     "        [di > 0] and all the [xi] slack variables or it returns\n"
     "        [:unbounded]. In the former case, [a] is minimized at [c0].\n"
     "        Also, a justification of the equality [a = b] in the current \n"
     "        context is returned. "},
    {"inv",
     "NAME\n"
     "     inv - Returns a variable for interpreted terms. \n"
     "SYNOPSIS\n"
     "     inv [@<ident>] <th> <term> \n"
     "DESCRIPTION\n"
     " \n"
     "        If the equality [x = t] is in the solution set <th>, say,\n"
     "        [a], then [inv a x] returns [x] and otherwise [:none]. Thus, \n"
     "        whenever [inv] is defined, it is inverse to [find]. The addressing \n"
     "        [inv@s1 a x] may be used to address the solution set for, say, \n"
     "        the arithmetic theory in the context \texttt{s1} in the symbol table."},
    {"load",
     "NAME\n"
     "     load - Load commands from file. \n"
     "SYNOPSIS\n"
     "     load [@<ident>] <filename>"},
    {"model",
     "NAME\n"
     "     model - Assignment with domain <nameset>, extendable to a model. \n"
     "SYNOPSIS\n"
     "     model [@<ident>]  <nameset>"},
    {"prop",
     "NAME\n"
     "     prop - Extend symbol table with definition for proposition \n"
     "SYNOPSIS\n"
     "     prop <ident> := <prop>\n"
     "DESCRIPTION\n"
     " Extend the symbol table with a definition <ident> for a proposition <prop>.\n"
     "         In such a context, variables <ident> are macro-expanded to <term> \n"
     "         but different <props>s obtained from the same definition are structure-shared."},
    {"remove",
     "NAME\n"
     "     remove - Remove logical state from symbol table \n"
     "SYNOPSIS\n"
     "     remove <ident>\n"
     "DESCRIPTION\n"
     " [remove s] removes the symbol table entry for  name [s]\n"
     "SEE ALSO\n"
     " symtab"},
    {"reset",
     "NAME\n"
     "     reset - Reset KAV state. \n"
     "SYNOPSIS\n"
     "     reset \n"
     "DESCRIPTION\n"
     " Reinitializes all internal data structures including\n"
     "        setting the current logical context to the empty context\n"
     "        and the symbol table is emptied out."},
    {"restore",
     "NAME\n"
     "     restore - Restore logical state  \n"
     "SYNOPSIS\n"
     "     restore <ident>\n"
     "DESCRIPTION\n"
     " [restore s] updates the current logical state to be the \n"
     "         state named by [s] in the symbol table.\n"
     "SEE ALSO\n"
     " symtab"},
    {"sat",
     "NAME\n"
     "     sat - SAT Solver for propositional constraints. \n"
     "SYNOPSIS\n"
     "     sat [@<ident>] <prop> \n"
     "DESCRIPTION\n"
     " A satisfiability solver for propositional formulas over atoms.\n"
     "         Returns [:unsat] if the formulas has been shown to be unsatisfiable or\n"
     "         [:sat} together with an assignment to the Boolean variables and the\n"
     "         truth values of the atoms in a satisfying assignment.  In addition, a name\n"
     "         is added in the symbol table for the state corresponding to the conjunction of \n"
     "         the atoms in a satisfying assignment, but the current logical state is unchanged.\n"
     "EXAMPLES\n"
     "     sat x | y | [z & ~x] # y - Boolean SAT problem\n"
     "     sat x > y & [y = 2 # ~[x <> 3]] - Boolean constraint SAT problem"},
    {"save",
     "NAME\n"
     "     save - Save current state in symbol table. \n"
     "SYNOPSIS\n"
     "     save [<ident>]\n"
     "DESCRIPTION\n"
     " [save s] adds a symbol table entry [s] for the current logical state\n"
     "SEE ALSO\n"
     " symtab"},
    {"set",
     "NAME\n"
     "     set - Set <value> for <parameter>. \n"
     "SYNOPSIS\n"
     "     set [<parameter> := <value>] "},
    {"show",
     "NAME\n"
     "     show - Output partition and theory-specific equality sets. \n"
     "SYNOPSIS\n"
     "     show [@<ident>] [<th>]'\n"
     "DESCRIPTION\n"
     " Display current logical state or parts of it. If parameter\n"
     "                    'showdiff' is set to 'true', then only added information w.r.t.\n"
     "                    the previous state is displayed.\n"
     "EXAMPLES\n"
     "     show - Display logical state\n"
     "     show v - Display variable equalities only\n"
     "     show la - Display linear arithmetic context\n"
     "     show@st - Display context with name 'st'"},
    {"sig",
     "NAME\n"
     "     sig - Extend symbol table with signature declaraction \n"
     "SYNOPSIS\n"
     "     sig <ident> : <sig>\n"
     "DESCRIPTION\n"
     " \n"
     "       Declare a variable to be interpreted over the set of \n"
     "       bitvectors of width [i] or the integers or the reals.\n"
     "       Notice that only bitvector variables have to be declared before use,\n"
     "       since context information is used for inferring parameters when applying\n"
     "       infix bitvector operators.\n"
     "EXAMPLES\n"
     "     sig x, y : int - Declare [x] and [y] to be integer variables\n"
     "     sig x : bitvector[5] - Declare [x] to be a bitvector or length [5]"},
    {"sigma",
     "NAME\n"
     "     sigma - Theory-specific canonization \n"
     "SYNOPSIS\n"
     "     sigma <term>\n"
     "DESCRIPTION\n"
     " [sigma a] computes the normal form of a term using\n"
     "         theory-specific canonizers for terms in interpreted \n"
     "         theories. This command leaves the current state unchanged."},
    {"simplify",
     "NAME\n"
     "     simplify - Simplification of atoms. \n"
     "SYNOPSIS\n"
     "     simplify <atom>\n"
     "DESCRIPTION\n"
     " [simplify a] returns an atom equivalent to [b] in the current\n"
     "        context. If proofmode is enabled, then, in addition, a justification\n"
     "        of this equivalence is returned."},
    {"solve",
     "NAME\n"
     "     solve - Solve a term equality \n"
     "SYNOPSIS\n"
     "     solve <th> <term> = <term> \n"
     "DESCRIPTION\n"
     " \n"
     "        Theory-specific solver for input equality. Returns either a solved \n"
     "        list of equalities with variables on the lhs which is, in the given theory,\n"
     "        equivalent to the input equality or [:unsat] if the input equality is\n"
     "        unsatisfiable.\n"
     "EXAMPLES\n"
     "     solve a x + 2 = y - 3 - Solve equality in linear arithmetic\n"
     "     solve p car(x) = cons(u, v) - Solve in the pair theory\n"
     "     solve bv x2 ++ 0b10 = 0b10 ++ x2 - Solve in bitvector theory"},
    {"split",
     "NAME\n"
     "     split - Suggested case splits. \n"
     "SYNOPSIS\n"
     "     split [@<ident>]"},
    {"sup",
     "NAME\n"
     "     sup - Maximize term \n"
     "SYNOPSIS\n"
     "     sup [@<ident>]  <term>\n"
     "DESCRIPTION\n"
     " [sup a] returns a term [b] of the form [c0 - d1*x1 - ... - dn*xn] with\n"
     "        [di > 0] and all the [xi] slack variables or it returns\n"
     "        [:unbounded]. In the former case, [a] is maximized at [c0].\n"
     "        Also, a justification of the equality [a = b] in the current context \n"
     "        is returned. "},
    {"symtab",
     "NAME\n"
     "     symtab - Display symbol table entries \n"
     "SYNOPSIS\n"
     "     symtab [<ident>]\n"
     "DESCRIPTION\n"
     " \n"
     "        [symtab] display the current symbol table, and\n"
     "        [symtab x] displays the symbol table entry associated with [x].  \n"
     "        Such an entry might either be a logical context entry, \n"
     "        a term definition, a definition of a proposition, or a signature entry \n"
     "        for domain restrictions of variables."},
    {"trace",
     "NAME\n"
     "     trace - Enable tracing \n"
     "SYNOPSIS\n"
     "     trace <levels>\n"
     "DESCRIPTION\n"
     " Tracing of various levels from the\n"
     "      top-level rules of the Shostak integration down to\n"
     "      updates of individual solution sets.\n"
     "EXAMPLES\n"
     "     trace rule - Trace top-level integration methods\n"
     "     trace a - Trace updates in linear arithmetic\n"
     "     trace la - Trace Simplex methods\n"
     "     trace v - Trace updates in variable partitioning\n"
     "SEE ALSO\n"
     " untrace, <levels>"},
    {"typ",
     "NAME\n"
     "     typ - Extend symbol table with type declarations \n"
     "SYNOPSIS\n"
     "     typ <ident>, ..., <ident> : <dom>"},
    {"undo",
     "NAME\n"
     "     undo - Undo last state modifying command. Another consecutive undo\n"
     "              will yield the starting state \n"
     "SYNOPSIS\n"
     "     undo "},
    {"unsat",
     "NAME\n"
     "     unsat - Test if the conjunction of <atom>s is unsatisfiable in context <ident>. \n"
     "SYNOPSIS\n"
     "     unsat [@<ident>]  <atom>,...,<atom>\n"
     "SEE ALSO\n"
     " assert, valid"},
    {"untrace",
     "NAME\n"
     "     untrace - Disable tracing \n"
     "SYNOPSIS\n"
     "     untrace [<levels>]\n"
     "DESCRIPTION\n"
     " The given trace levels are disabled.\n"
     "       When no arguments are supplied, all tracing is disabled.\n"
     "SEE ALSO\n"
     " trace, reset, <levels>"},
    {"valid",
     "NAME\n"
     "     valid - Test if the conjunction of <atom>s is valid in context <ident>. \n"
     "SYNOPSIS\n"
     "     valid [@<ident>]  <atom>,...,<atom>\n"
     "SEE ALSO\n"
     " assert, unsat"},
};

// Asks for each page by the name of its command. A page has NAME and SYNOPSIS, then DESCRIPTION,
// examples and SEE ALSO where the command has them; the heading of a missing section is left out,
// so the page of cmp stops after its synopsis.
TEST_F(HelpTest, EveryCommandHasItsPage) {
  // The loop below finds commands that lack a page or have a different one. This comparison adds
  // the other direction: a command that was recorded but is absent from the table makes the sizes
  // differ.
  EXPECT_EQ(Command::descriptions.size(), pages.size());
  // The heading for examples depends on their number: assert and def have one and say EXAMPLE,
  // help has four and says EXAMPLES. An example with an explanation is printed with a dash between
  // the two, as in "show v - Display variable equalities only".
  for (const auto& [name, page] : pages) {
    // Throws InvalidArgument for a name without a page, which would end the test at that entry
    // instead of moving on to the next.
    Command::help1(name);
    // Layout is part of the comparison. Names, synopses and examples are indented by five blanks,
    // while a description and the SEE ALSO list follow their heading with the spacing of their own
    // text. The page ends without a newline. As the buffer is emptied even when the texts differ,
    // one wrong page does not disturb the checks after it.
    EXPECT_EQ(output(), page) << name;
  }
}

// The fixed definitions of the syntactic categories.
const std::vector<std::pair<std::string, std::string>> definitions = {
    {"term",
     "DEFINITION\n"
     "     <term> ::= <var>\n"
     "     <term> ::= <app>\n"
     "     <term> ::= (<term>)\n"
     "     <term> ::= <arith>\n"
     "     <term> ::= <array>\n"
     "     <term> ::= <bv>\n"
     "     <term> ::= <list>\n"
     "     <term> ::= <apply>\n"
     "     <term> ::= <product>\n"
     "     <term> ::= <coproduct>\n"
     "     <term> ::= <propset>\n"
     "DESCRIPTION\n"
     "A <term> is either a variable <var> or an application <app>,\n"
     "     and an application is of the form 'f(a1,...,an)' with 'f' a\n"
     "     function symbol and [ai] terms. Besides application in prefix notation,\n"
     "     there are predefined infix and mixfix variations for\n"
     "     function symbols of various builtin theories such as\n"
     "     linear arithmetic terms (<arith>), functional arrays (<array>),\n"
     "     bitvectors (<bv>), coproducts (<coproduct>), lists (<list>), and\n"
     "     functional abstraction and application (<apply>), and propositional\n"
     "     sets (<propset>)."},
    {"var",
     "DEFINITION\n"
     "     <var> ::= <ident>\n"
     "     <var> ::= <ident>{<dom>}\n"
     "     <var> ::= <ident>!<int>\n"
     "     <var> ::= <ident>!<int>{<dom>}\n"
     "DESCRIPTION\n"
     "An external variable is either an identifier or\n"
     "     an identifier followed by a domain restriction. Such\n"
     "     a restriction specifies the variable to be interpreted\n"
     "     over the specified domain <dom>.  Notice that domain restrictions \n"
     "     may also be specified, once and forall, using type declarations\n"
     "     in the symbol table.  For example, after declaring, [sig x : int],\n"
     "     every occurrence of the external variable [x] is identified with\n"
     "     the restricted form [x{int}]. Names of internal variables\n"
     "     consist of an identifier and an index separated by '!'. \n"
     "     These internal names are usually generated by the KAV engine.\n"
     "     As with external variables, the domain of variables can be restricted."},
    {"app",
     "DEFINITION\n"
     "     <app> ::= <funsym>[(<term>,...,<term>)]\n"
     "DESCRIPTION\n"
     "A term application in prefix form is either of the \n"
     "     form 'f(a1,...,an)' with 'f' a function symbol or simply\n"
     "     a constant 'c' with 'c' a constant symbol."},
    {"funsym",
     "DEFINITION\n"
     "     <funsym> ::= <ident>\n"
     "DESCRIPTION\n"
     "A function symbol <ident> is assumed to be uninterpreted,\n"
     "     and all other function symbol are interpreted in some\n"
     "     theory <th>. "},
    {"product",
     "DEFINITION\n"
     "     <product> ::= cons(<term>, <term<.)\n"
     "     <product> ::= car(<term>\n"
     "     <product> ::= cdr(<term>)\n"
     "DESCRIPTION\n"
     "'cons', 'car', and 'cdr' are the function symbols of the\n"
     "     product rtheory 'p'."},
    {"coproduct",
     "DEFINITION\n"
     "     <coproduct> ::= inl(<term>)\n"
     "     <coproduct> ::= inr(<term>)\n"
     "     <coproduct> ::= outl(<term>)\n"
     "     <coproduct> ::= outr(<term>)\n"
     "DESCRIPTION\n"
     "'inl', 'inr', 'outl', 'outr', 'inj', out' \n"
     "     are function symbols in the theory 'cop' of direct sums (or coproducts)."},
    {"list",
     "DEFINITION\n"
     "     <list> ::= <term> :: <term>\n"
     "     <list> ::= hd(<term>)\n"
     "     <list> ::= tl(<term>)\n"
     "     <list> ::= nil"},
    {"apply",
     "DEFINITION\n"
     "     <apply> ::= S\n"
     "     <apply> ::= K\n"
     "     <apply> ::= I\n"
     "     <apply> ::= C\n"
     "     <apply> ::= <term> $ <term>\n"
     "     <apply> ::= lambda x1,...,xn: <term>\n"
     "DESCRIPTION\n"
     "Terms in combinatory logic are either one of the \n"
     "     combinators 'S', 'K', 'I', 'C' or an application of\n"
     "     such a term to an argument term. Lambda abstraction\n"
     "     is a macro for encoding variable abstraction in terms\n"
     "     of combinatory logic. Notice that the body of lambda\n"
     "     abstraction often needs parentheses as, for example\n"
     "     'lambda x: x $ y' is parsed as '(lambda x: x) $ y'."},
    {"arith",
     "DEFINITION\n"
     "     <arith> ::= <rat>\n"
     "     <arith> ::= <term> + <term>\n"
     "     <arith> ::= <term> - <term>\n"
     "     <arith> ::= <term> * <term>\n"
     "     <arith> ::= -<term>\n"
     "     <arith> ::= <term> ^ <int>\n"
     "DESCRIPTION\n"
     " The function symbols '+', '-', '*',\n"
     "     are interpreted in linear ('a') or nonlinear arithmetic 'nl'."},
    {"propset",
     "DEFINITION\n"
     "     <propset> ::= empty\n"
     "     <propset> ::= full\n"
     "     <propset> ::= <term> union <term>\n"
     "     <propset> ::= <term> inter <term>\n"
     "     <propset> ::= compl <term>"},
    {"array",
     "DEFINITION\n"
     "     <array> ::= create(<term>)\n"
     "     <array> ::= <term>[<term> := <term>]\n"
     "     <array> ::= <term>[<term>]"},
    {"bv",
     "DEFINITION\n"
     "     <bv> ::= 0b[0|1]*\n"
     "     <bv> ::= <term> ++ <term>\n"
     "     <bv> ::= <term>[<int>:<int>]\n"
     "DESCRIPTION\n"
     "Constant bitvectors are preceded by '0b' and \n"
     "     'true' and 'false' are just mnemonics for the constant bitvectors\n"
     "     '0b1' and '0b0' of length 1, respectively.\n"
     "     'a ++ b' denotes the concatenation of a bitvector term 'a'\n"
     "     with a bitvector term 'b', and 'a[i:j]' the extraction of the\n"
     "     bits 'i' through 'j' in a bitvector term 'a'. These mixfix\n"
     "     operators assume that the width of 'a' and 'b' can be \n"
     "     computed from its nonbitvector parts.  Width of variables, \n"
     "     for example, can be declared using symbol table declarations\n"
     "     such as 'sig x : bitvector[5]'"},
    {"ident",
     "DEFINITION\n"
     "     <ident> ::= [A-Z | a-z][A-Z | a-z | ' |_ | 0-9]*\n"
     "DESCRIPTION\n"
     "Identifiers are all the above minus keywords such as commands\n"
     "     and identifiers that have been used up by other means."},
    {"int",
     "DEFINITION\n"
     "     <int> ::= [0-9]*\n"
     "DESCRIPTION\n"
     "Natural numbers."},
    {"rat",
     "DEFINITION\n"
     "     <rat> ::= <int>/<int> \n"
     "DESCRIPTION\n"
     "Rational numbers."},
    {"prop",
     "DEFINITION\n"
     "     <prop> ::= [<prop>]\n"
     "     <prop> ::= <ident>\n"
     "     <prop> ::= <prop> & <prop>\n"
     "     <prop> ::= <prop> | <prop>\n"
     "     <prop> ::= <prop> <=> <prop>\n"
     "     <prop> ::= <prop> => <prop>\n"
     "     <prop> ::= ~<prop>\n"
     "     <prop> ::= if <prop> then <prop> else <prop> end\n"
     "DESCRIPTION\n"
     "Propositions are either propositional variables of the form <ident>\n"
     "     or built up from propositional connectives such as conjunction '&',\n"
     "     disjunction '|', negation '~', implication '=>', biimpliciation '<=>',\n"
     "     or the conditional construct. Notice that, in contrast to atoms,\n"
     "     propositions are grouped using square brackets."},
    {"atom",
     "DEFINITION\n"
     "     <atom> ::= ff\n"
     "     <atom> ::= tt\n"
     "     <atom> ::= <term> = <term>\n"
     "     <atom> ::= <term> <> <term>\n"
     "     <atom> ::= <term> < <term>\n"
     "     <atom> ::= <term> > <term>\n"
     "     <atom> ::= <term> <= <term>\n"
     "     <atom> ::= <term> >= <term>\n"
     "     <atom> ::= <term> sub <term>\n"
     "DESCRIPTION\n"
     "An atom is either a constant atom, an equality, a disequality,\n"
     "    one of the arithmetic inequality constraints, or a subset constraint."},
    {"dom",
     "DEFINITION\n"
     "     <dom> ::= int\n"
     "     <dom> ::= real\n"
     "DESCRIPTION\n"
     "The integer and real domains"},
};

// Covers the categories whose text does not depend on the rest of the program. Those built from
// lists of theories, parameters and trace levels are left to the next test.
TEST_F(HelpTest, EveryFixedCategoryHasItsDefinition) {
  // Each alternative of a category stands on its own line and repeats the category's name, so bv
  // with three alternatives gives three lines starting with <bv> ::=. Categories without an
  // explanation, such as list, propset and array, end after the last alternative with no
  // DESCRIPTION heading.
  for (const auto& [name, text] : definitions) {
    // The name is passed without angle brackets, which is also how the parser hands it over: "help
    // <term>." arrives as the name term.
    Command::syntax(name);
    // There is no check on the number of definitions as there is for the pages, so a category
    // added to the program is noticed here when it is added to the table as well.
    EXPECT_EQ(output(), text) << name;
  }
}

// The three categories here list what the program knows, so a new theory, parameter or trace level
// changes the expected texts.
TEST_F(HelpTest, ComputedCategoriesListTheoriesParametersAndTraceLevels) {
  Command::syntax("th");
  // Pins the order of the theories too, from u to pset. As with the fixed definitions, the
  // description ends without a newline.
  EXPECT_EQ(output(),
            "DEFINITION\n     <th> ::= u\n     <th> ::= la\n     <th> ::= p\n     <th> ::= bv\n"
            "     <th> ::= cop\n     <th> ::= nl\n     <th> ::= cl\n     <th> ::= arr\n"
            "     <th> ::= pset\nDESCRIPTION\nBuiltin equality theories");
  Command::syntax("parameters");
  // Starts without a line break because the loop puts one in front of each alternative. After the
  // last of them the text is therefore still in the middle of a line, and the part added next
  // begins with a newline.
  std::string parameters = "DEFINITION";
  // The names stand in the same order as their explanations further down. A new parameter has to
  // be added in both places.
  for (const char* p : {"showdiff", "integersolve", "index", "prompt", "eot", "outchannel",
                        "inchannel", "justifications", "statistics", "pretty", "compactify"})
    parameters += std::string("\n     <parameters> ::= ") + p;
  // Each parameter gets a line with its name, a tab and its explanation. The last line ends with a
  // newline, unlike the description of the theories.
  parameters +=
      "\nDESCRIPTION\n"
      "showdiff\tEnable display of differences only in show command\n"
      "integersolve\tEnable integer solver\n"
      "index\tEnable printing of indices\n"
      "prompt\tValue of prompt\n"
      "eot\tEnd of terminal marker sent at end of every transmission\n"
      "outchannel\tCurrent value of output channel\n"
      "inchannel\tCurrent value of input channel\n"
      "justifications\tEnables printing of justifications\n"
      "statistics\tPrint statistics of propositional SAT solver\n"
      "pretty\tEnables infix/mixfix printing and suppression of domain restrictions\n"
      "compactify\tEnables garbage collection of noncanonical, internal variables\n";
  EXPECT_EQ(output(), parameters);
  Command::syntax("levels");
  // Kept in a variable because several checks look at it, and a second call of output would return
  // an empty string.
  std::string levels = output();
  // With a start position of 0, rfind can match at the very beginning alone, so a result of 0
  // means that the text starts with this piece. It fixes the first three levels, which are the
  // last three theories in reverse order.
  EXPECT_EQ(
      levels.rfind(
          "DEFINITION\n     <levels> ::= pset\n     <levels> ::= arr\n     <levels> ::= cl\n", 0),
      0u);
  // Looks for the place where the two halves meet: d is the last alternative, the heading follows
  // at once, and the explanations start again with pset. The levels in between are not spelled out
  // in this test.
  EXPECT_NE(levels.find("     <levels> ::= d\nDESCRIPTION\n"
                        "     pset\tTracing modifications in solution set pset\n"),
            std::string::npos);
  // 56 is the length of the expected last line: five blanks, the d, a tab, 48 characters of text
  // and the newline. It has to change together with that line. Were the output shorter than this,
  // the unsigned subtraction would wrap and substr would throw out_of_range.
  EXPECT_EQ(levels.substr(levels.size() - 56),
            "     d\tTracing modifications of variable diesequalities\n");
}

// Both lookups report an unknown name by InvalidArgument, with a message that quotes the name.
TEST_F(HelpTest, UnknownCommandsAndCategoriesFailWithoutPrinting) {
  // The parser accepts drop as a command, but it has no help page, so being a command is not
  // enough to be found here.
  EXPECT_EQ(message_of([] { Command::help1("drop"); }), "drop: no such command");
  EXPECT_EQ(message_of([] { Command::help1("use"); }), "use: no such command");
  // The message puts the angle brackets around the name, although the name is passed without them.
  EXPECT_EQ(message_of([] { Command::syntax("foo"); }), "No help available for nonterminal <foo>");
  // One check serves the three calls, as the buffer has not been read since SetUp. It shows that
  // the lookup comes before the first heading is printed.
  EXPECT_EQ(output(), "");
}

// Help must reach the output channel even when the flags for batch mode and progress are both set.
TEST_F(HelpTest, HelpIsNotSilencedInBatchMode) {
  // Neither flag is put back in the test; that is left to the Istate::init in TearDown.
  Istate::batch = true;
  Istate::progress = true;
  ::testing::internal::CaptureStderr();
  Command::help1("cmp");
  // Ends the capture, which was started just before the call, so it holds what help1 alone wrote
  // to stderr.
  std::string dots = ::testing::internal::GetCapturedStderr();
  // With progress switched on, a command that was silenced could still leave a mark on stderr.
  // Help must leave none.
  EXPECT_EQ(dots, "");
  // This is the same page that the table holds for cmp, so the flags change nothing about its
  // text.
  EXPECT_EQ(output(), "NAME\n     cmp - Test term ordering. \nSYNOPSIS\n     cmp <term> <term>");
}

// With help switched off the page table stays empty, and the functions that read it must cope with
// that.
TEST_F(HelpTest, DescriptionsAreRecordedOnlyWhileHelpIsEnabled) {
  Istate::help_enabled = false;
  // SetUp has already recorded the pages, so this call has to discard them in addition to
  // recording no new ones.
  Command::init();
  EXPECT_TRUE(Command::descriptions.empty());
  // Without recorded pages even help itself counts as an unknown command, with the same message as
  // a name that does not exist.
  EXPECT_EQ(message_of([] { Command::help1("help"); }), "help: no such command");
  // An empty table is no error for the listing: it returns normally and prints nothing, not even
  // the newline that begins an entry.
  Command::helpall();
  EXPECT_EQ(output(), "");
  // The categories do not depend on it.
  Command::syntax("dom");
  // The same text as for dom in the table of definitions, now printed while no command page is
  // recorded.
  EXPECT_EQ(output(),
            "DEFINITION\n     <dom> ::= int\n     <dom> ::= real\nDESCRIPTION\nThe integer and "
            "real domains");
}

}  // namespace
}  // namespace kav
