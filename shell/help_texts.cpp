/*
 * Keeps the fixed wording of the on-line manual in two constant tables, one of commands and one of
 * syntactic categories. Each accessor builds its table on the first call and returns a const
 * reference to that same table from then on. The two share no state, so they can be called in
 * either order and as often as needed. Nothing is printed or registered here: a text reaches the
 * user once the registries of shell/help.h have taken it over at start-up and description_of or
 * definition_of finds it by name.
 */
#include "shell/help_texts.h"

namespace kav::HelpTexts {

// The five initialisers after a name fill Description by position: synopsis, summary, long text,
// examples, related entries. Four of them are strings, so two swapped ones still compile and
// merely appear in the wrong place on the manual page. An absent part in the middle needs its
// placeholder: the cmp row has a synopsis and a summary, then "", {} and "". Examples are a list
// of pairs, hence the double braces: sat has two, can has none, and def has one whose explanation
// is empty. The synopsis starts after the command name and does not repeat it.
const std::vector<std::pair<std::string, Command::Description>>& commands() {
  // C++ runs this initialiser once, on the first call, even if several threads arrive together; as
  // a local it is also ready for a caller that runs during static initialisation. Adjacent
  // literals are joined with nothing between them, so line breaks and indentation in the output
  // come only from the \n and spaces inside the quotes. The long text of sat ends with two
  // literals and no \n between them, which gives one output line. A new row goes in by byte order
  // of its name: sig comes before sigma as its prefix, and sigma before simplify because g sorts
  // before m.
  static const std::vector<std::pair<std::string, Command::Description>> table = {
      {"assert",
       {"[@<ident>]  <atom>,...,<atom>",
        "Add an atom to a context",
        "\n"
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
        "         table entry is added for this name. The result is of the form ':ok si}'",
        {{"\n"
          "       kav> assert f(v) = v.\n"
          "       :ok s1\n"
          "       kav> assert f(u) = u - 1.\n"
          "       :ok s2\n"
          "       kav> assert u = v.\n"
          "       :unsat",
          "The conjunction of these three assertions is inconsistent"}},
        "symtab, split"}},
      {"can",
       {"<term>",
        "Canonical term w.r.t. current context.",
        "For a term 'a', 'can a' returns a term which is a canonical representative \n"
        "        of the equivalence class of [a] as induced by the atoms in the current \n"
        "        context. If proof generation is enabled, then also a justification of the\n"
        "        equality between 'a' and 'can a' is returned. There are no side effects.",
        {},
        "simplify"}},
      {"check",
       {"[@<ident>]",
        "Perform complete case-split.",
        "Check returns  ':unsat' if all case-splits fail and ':ok s'\n"
        "       if one complete case split is found to be satisfiable. In the latter case,\n"
        "       's' is a new name in the symbol table for the extension of the current\n"
        "       context with all the case splits.",
        {},
        ""}},
      {"cmp", {"<term> <term>", "Test term ordering.", "", {}, ""}},
      {"ctxt",
       {"[@<ident>]",
        "Output logical context.",
        "'ctxt' returns the set of atoms asserted in the current \n"
        "           logical context, and 'ctxt@s' returns the set of asserted\n"
        "           atoms in state 's' from the symbol table. These atoms are not necessarily \n"
        "           in canonical form.",
        {},
        ""}},
      {"def",
       {"<ident> := <term>",
        "Extend symbol table with term definition",
        "Extend the symbol table with a definition <ident> for a term <term>.\n"
        "         In such a context, variables <ident> are macro-expanded to <term> \n"
        "         but different <term>s obtained from the same definition are structure-shared.",
        {{"def x := y + z", ""}},
        ""}},
      {"dep",
       {"[@<ident>] <th> <term> ",
        "Return the lhs dependencies for variable <term> in solution set <th>.",
        "",
        {},
        ""}},
      {"diseq",
       {"[@<ident>]  <term>",
        "Return known disequalities.",
        "Returns a list of variables known to be disequal to <term> in\n"
        "        the context <ident> or the current context if <ident> is not\n"
        "        specified. In addition, in proof generation mode, justifications\n"
        "        for each disequality are returned",
        {},
        ""}},
      {"dom", {"[@<ident>]  <term>", "Return domain constraint for <term>.", "", {}, ""}},
      {"find",
       {"[@<ident>] <th> <term> ",
        "Return theory-specific interpretation for a variable.",
        "If the equality [x = t] is in the solution set [<th>] , say [a], \n"
        "         then [find a x] returns [t] and otherwise [x]. The addressing, \n"
        "         say, [find@s1 a x] may be used to address the solution set for the \n"
        "         arithmetic theory in the context [s1] in the symbol table. In case,\n"
        "         addressing is omitted, the current context is investigated.",
        {},
        ""}},
      {"forget",
       {"",
        "Clear out current state",
        "Resets the current logical context to the empty \n"
        "        context. In contrast to 'reset', all other\n"
        "        KAV data structures are left unchanged",
        {},
        "reset"}},
      {"get", {"[<parameter>] ", "Get current value for <parameter>. ", "", {}, "<parameter>"}},
      {"help",
       {"[<command>] | < <nonterminal> >",
        "Help about KAV interactor commands and syntactic categories.",
        "",
        {{"help", "Display all commands"},
         {"help help", "Display this message"},
         {"help <term>", "Display definition of nonterminal <term>"},
         {"help assert", "Display description of command 'assert'"}},
        ""}},
      {"inf",
       {"[@<ident>] <term>",
        "Minimize term",
        "[inf a] returns a term [b] of the form [c0 + d1*x1 + ... + dn*xn] with\n"
        "        [di > 0] and all the [xi] slack variables or it returns\n"
        "        [:unbounded]. In the former case, [a] is minimized at [c0].\n"
        "        Also, a justification of the equality [a = b] in the current \n"
        "        context is returned. ",
        {},
        ""}},
      {"inv",
       {"[@<ident>] <th> <term> ",
        "Returns a variable for interpreted terms.",
        "\n"
        "        If the equality [x = t] is in the solution set <th>, say,\n"
        "        [a], then [inv a x] returns [x] and otherwise [:none]. Thus, \n"
        "        whenever [inv] is defined, it is inverse to [find]. The addressing \n"
        "        [inv@s1 a x] may be used to address the solution set for, say, \n"
        "        the arithmetic theory in the context \texttt{s1} in the symbol table.",
        {},
        ""}},
      {"load", {"[@<ident>] <filename>", "Load commands from file.", "", {}, ""}},
      {"model",
       {"[@<ident>]  <nameset>",
        "Assignment with domain <nameset>, extendable to a model.",
        "",
        {},
        ""}},
      {"prop",
       {"<ident> := <prop>",
        "Extend symbol table with definition for proposition",
        "Extend the symbol table with a definition <ident> for a proposition <prop>.\n"
        "         In such a context, variables <ident> are macro-expanded to <term> \n"
        "         but different <props>s obtained from the same definition are structure-shared.",
        {},
        ""}},
      {"remove",
       {"<ident>",
        "Remove logical state from symbol table",
        "[remove s] removes the symbol table entry for  name [s]",
        {},
        "symtab"}},
      {"reset",
       {"",
        "Reset KAV state.",
        "Reinitializes all internal data structures including\n"
        "        setting the current logical context to the empty context\n"
        "        and the symbol table is emptied out.",
        {},
        ""}},
      {"restore",
       {"<ident>",
        "Restore logical state ",
        "[restore s] updates the current logical state to be the \n"
        "         state named by [s] in the symbol table.",
        {},
        "symtab"}},
      {"sat",
       {"[@<ident>] <prop> ",
        "SAT Solver for propositional constraints.",
        "A satisfiability solver for propositional formulas over atoms.\n"
        "         Returns [:unsat] if the formulas has been shown to be unsatisfiable or\n"
        "         [:sat} together with an assignment to the Boolean variables and the\n"
        "         truth values of the atoms in a satisfying assignment.  In addition, a name\n"
        "         is added in the symbol table for the state corresponding to the conjunction of \n"
        "         the atoms in a satisfying assignment, but the current logical state is "
        "unchanged.",
        {{"sat x | y | [z & ~x] # y", "Boolean SAT problem"},
         {"sat x > y & [y = 2 # ~[x <> 3]]", "Boolean constraint SAT problem"}},
        ""}},
      {"save",
       {"[<ident>]",
        "Save current state in symbol table.",
        "[save s] adds a symbol table entry [s] for the current logical state",
        {},
        "symtab"}},
      {"set", {"[<parameter> := <value>] ", "Set <value> for <parameter>.", "", {}, ""}},
      {"show",
       {"[@<ident>] [<th>]'",
        "Output partition and theory-specific equality sets.",
        "Display current logical state or parts of it. If parameter\n"
        "                    'showdiff' is set to 'true', then only added information w.r.t.\n"
        "                    the previous state is displayed.",
        {{"show", "Display logical state"},
         {"show v", "Display variable equalities only"},
         {"show la", "Display linear arithmetic context"},
         {"show@st", "Display context with name 'st'"}},
        ""}},
      {"sig",
       {"<ident> : <sig>",
        "Extend symbol table with signature declaraction",
        "\n"
        "       Declare a variable to be interpreted over the set of \n"
        "       bitvectors of width [i] or the integers or the reals.\n"
        "       Notice that only bitvector variables have to be declared before use,\n"
        "       since context information is used for inferring parameters when applying\n"
        "       infix bitvector operators.",
        {{"sig x, y : int", "Declare [x] and [y] to be integer variables"},
         {"sig x : bitvector[5]", "Declare [x] to be a bitvector or length [5]"}},
        ""}},
      {"sigma",
       {"<term>",
        "Theory-specific canonization",
        "[sigma a] computes the normal form of a term using\n"
        "         theory-specific canonizers for terms in interpreted \n"
        "         theories. This command leaves the current state unchanged.",
        {},
        ""}},
      {"simplify",
       {"<atom>",
        "Simplification of atoms.",
        "[simplify a] returns an atom equivalent to [b] in the current\n"
        "        context. If proofmode is enabled, then, in addition, a justification\n"
        "        of this equivalence is returned.",
        {},
        ""}},
      {"solve",
       {"<th> <term> = <term> ",
        "Solve a term equality",
        "\n"
        "        Theory-specific solver for input equality. Returns either a solved \n"
        "        list of equalities with variables on the lhs which is, in the given theory,\n"
        "        equivalent to the input equality or [:unsat] if the input equality is\n"
        "        unsatisfiable.",
        {{"solve a x + 2 = y - 3", "Solve equality in linear arithmetic"},
         {"solve p car(x) = cons(u, v)", "Solve in the pair theory"},
         {"solve bv x2 ++ 0b10 = 0b10 ++ x2", "Solve in bitvector theory"}},
        ""}},
      {"split", {"[@<ident>]", "Suggested case splits.", "", {}, ""}},
      {"sup",
       {"[@<ident>]  <term>",
        "Maximize term",
        "[sup a] returns a term [b] of the form [c0 - d1*x1 - ... - dn*xn] with\n"
        "        [di > 0] and all the [xi] slack variables or it returns\n"
        "        [:unbounded]. In the former case, [a] is maximized at [c0].\n"
        "        Also, a justification of the equality [a = b] in the current context \n"
        "        is returned. ",
        {},
        ""}},
      {"symtab",
       {"[<ident>]",
        "Display symbol table entries",
        "\n"
        "        [symtab] display the current symbol table, and\n"
        "        [symtab x] displays the symbol table entry associated with [x].  \n"
        "        Such an entry might either be a logical context entry, \n"
        "        a term definition, a definition of a proposition, or a signature entry \n"
        "        for domain restrictions of variables.",
        {},
        ""}},
      {"trace",
       {"<levels>",
        "Enable tracing",
        "Tracing of various levels from the\n"
        "      top-level rules of the Shostak integration down to\n"
        "      updates of individual solution sets.",
        {{"trace rule", "Trace top-level integration methods"},
         {"trace a", "Trace updates in linear arithmetic"},
         {"trace la", "Trace Simplex methods"},
         {"trace v", "Trace updates in variable partitioning"}},
        "untrace, <levels>"}},
      {"typ",
       {"<ident>, ..., <ident> : <dom>", "Extend symbol table with type declarations", "", {}, ""}},
      {"undo",
       {"",
        "Undo last state modifying command. Another consecutive undo\n"
        "              will yield the starting state",
        "",
        {},
        ""}},
      {"unsat",
       {"[@<ident>]  <atom>,...,<atom>",
        "Test if the conjunction of <atom>s is unsatisfiable in context <ident>.",
        "",
        {},
        "assert, valid"}},
      {"untrace",
       {"[<levels>]",
        "Disable tracing",
        "The given trace levels are disabled.\n"
        "       When no arguments are supplied, all tracing is disabled.",
        {},
        "trace, reset, <levels>"}},
      {"valid",
       {"[@<ident>]  <atom>,...,<atom>",
        "Test if the conjunction of <atom>s is valid in context <ident>.",
        "",
        {},
        "assert, unsat"}},
  };
  // Hands out the table itself, so callers can keep references to its rows until static objects
  // are destroyed at program exit; taking the result by value would copy every string. A row only
  // documents a command and does not make the shell accept it, so the parser and this table have
  // to be kept in step by hand. The same holds for the related entries, which are plain text:
  // renaming symtab, for example, means editing the rows of assert, remove, restore and save as
  // well.
  return table;
}

// Names stand bare in the first field, while the texts refer to them in angle brackets: <bv> among
// the alternatives of term means the row named bv. Nothing checks these references, so renaming a
// row means searching the strings of both tables for the old name. Each string of the second field
// is one alternative. A vertical bar inside a string, as in 0b[0|1]*, is part of the notation
// shown to the user and does not split it. The description may be empty, as for list, propset and
// array.
const std::vector<Nonterminal::Definition>& nonterminals() {
  // Registration puts each definition in front of the earlier ones, so the registry holds these
  // rows in reverse: term, first here, ends up behind dom, last here. Lookup takes the most recent
  // match, so if two rows had the same name the later would hide the earlier; the names are
  // distinct now and should stay so. The computed categories th, parameters and levels are not in
  // this table because their text depends on other modules. The names prop and dom also occur
  // among the commands, without a clash, since the two kinds are registered separately.
  static const std::vector<Nonterminal::Definition> table = {
      {"term",
       {"<var>", "<app>", "(<term>)", "<arith>", "<array>", "<bv>", "<list>", "<apply>",
        "<product>", "<coproduct>", "<propset>"},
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
       {"<ident>", "<ident>{<dom>}", "<ident>!<int>", "<ident>!<int>{<dom>}"},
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
       {"<funsym>[(<term>,...,<term>)]"},
       "A term application in prefix form is either of the \n"
       "     form 'f(a1,...,an)' with 'f' a function symbol or simply\n"
       "     a constant 'c' with 'c' a constant symbol."},
      {"funsym",
       {"<ident>"},
       "A function symbol <ident> is assumed to be uninterpreted,\n"
       "     and all other function symbol are interpreted in some\n"
       "     theory <th>. "},
      {"product",
       {"cons(<term>, <term<.)", "car(<term>", "cdr(<term>)"},
       "'cons', 'car', and 'cdr' are the function symbols of the\n"
       "     product rtheory 'p'."},
      {"coproduct",
       {"inl(<term>)", "inr(<term>)", "outl(<term>)", "outr(<term>)"},
       "'inl', 'inr', 'outl', 'outr', 'inj', out' \n"
       "     are function symbols in the theory 'cop' of direct sums (or coproducts)."},
      {"list", {"<term> :: <term>", "hd(<term>)", "tl(<term>)", "nil"}, ""},
      {"apply",
       {"S", "K", "I", "C", "<term> $ <term>", "lambda x1,...,xn: <term>"},
       "Terms in combinatory logic are either one of the \n"
       "     combinators 'S', 'K', 'I', 'C' or an application of\n"
       "     such a term to an argument term. Lambda abstraction\n"
       "     is a macro for encoding variable abstraction in terms\n"
       "     of combinatory logic. Notice that the body of lambda\n"
       "     abstraction often needs parentheses as, for example\n"
       "     'lambda x: x $ y' is parsed as '(lambda x: x) $ y'."},
      {"arith",
       {"<rat>", "<term> + <term>", "<term> - <term>", "<term> * <term>", "-<term>",
        "<term> ^ <int>"},
       " The function symbols '+', '-', '*',\n"
       "     are interpreted in linear ('a') or nonlinear arithmetic 'nl'."},
      {"propset",
       {"empty", "full", "<term> union <term>", "<term> inter <term>", "compl <term>"},
       ""},
      {"array", {"create(<term>)", "<term>[<term> := <term>]", "<term>[<term>]"}, ""},
      {"bv",
       {"0b[0|1]*", "<term> ++ <term>", "<term>[<int>:<int>]"},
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
       {"[A-Z | a-z][A-Z | a-z | ' |_ | 0-9]*"},
       "Identifiers are all the above minus keywords such as commands\n"
       "     and identifiers that have been used up by other means."},
      {"int", {"[0-9]*"}, "Natural numbers."},
      {"rat", {"<int>/<int> "}, "Rational numbers."},
      {"prop",
       {"[<prop>]", "<ident>", "<prop> & <prop>", "<prop> | <prop>", "<prop> <=> <prop>",
        "<prop> => <prop>", "~<prop>", "if <prop> then <prop> else <prop> end"},
       "Propositions are either propositional variables of the form <ident>\n"
       "     or built up from propositional connectives such as conjunction '&',\n"
       "     disjunction '|', negation '~', implication '=>', biimpliciation '<=>',\n"
       "     or the conditional construct. Notice that, in contrast to atoms,\n"
       "     propositions are grouped using square brackets."},
      {"atom",
       {"ff", "tt", "<term> = <term>", "<term> <> <term>", "<term> < <term>", "<term> > <term>",
        "<term> <= <term>", "<term> >= <term>", "<term> sub <term>"},
       "An atom is either a constant atom, an equality, a disequality,\n"
       "    one of the arithmetic inequality constraints, or a subset constraint."},
      {"dom", {"int", "real"}, "The integer and real domains"},
  };
  // The reference has the same lifetime as the one returned by commands(). When adding a row, keep
  // its alternatives in a single pair of braces, as in {"int", "real"}, which makes two strings. A
  // second pair around them would still compile, but would build one string from the two literals
  // taken as an iterator range, which is undefined behaviour.
  return table;
}

}  // namespace kav::HelpTexts
