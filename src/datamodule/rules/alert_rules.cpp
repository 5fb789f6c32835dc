/*
 * Decides which configured alerts a repair order raises and whether they block it. comprueba walks
 * the ALERTAS rows, aplica filters them by process and repair type, regla fetches the code for the
 * row's number, and anadeLinea turns each finding into a coloured HTML line. The rule code sits in
 * one constant map and reads only the Caso it is given: the order's fields, its lines and the
 * optional database questions. Blocking needs both a finding marked as blocking and a row of level
 * 3.
 */
#include "datamodule/rules/alert_rules.h"

#include <initializer_list>
#include <map>

namespace dm::alertas {

namespace {

using L = LineaIris;

// No value, or a blank text: the fields keep an emptied text as "".
bool vacio(const db::Value& v) { return v.isNull() || v.asString().trimmed().isEmpty(); }
bool vacio(const QString& s) { return s.trimmed().isEmpty(); }

QString txt(const Caso& c, const char* campo) { return c.orden.texto(QLatin1String(campo)); }
bool vacioO(const Caso& c, const char* campo) { return vacio(c.orden.valor(QLatin1String(campo))); }

// The field's text occurs inside `en`; an empty field never does.
bool pieza(const QString& campo, const char* en) { return !campo.isEmpty() && QString::fromLatin1(en).contains(campo); }

// Whole-text, case-sensitive match, unlike pieza, which accepts any fragment of its list.
bool unoDe(const QString& s, std::initializer_list<const char*> lista) {
    for (const char* x : lista)
        if (s == QLatin1String(x)) return true;
    return false;
}

QChar primera(const QString& s) { return s.isEmpty() ? QChar() : s.at(0); }
// Only the first character counts: with "AKP", the code "A1" passes and "1A" does not.
bool empiezaPorUno(const QString& s, const char* letras) {
    return !s.isEmpty() && QString::fromLatin1(letras).contains(s.at(0));
}

QDate fecha(const Caso& c, const char* campo) { return c.orden.valor(QLatin1String(campo)).asDate(); }

// `a` later than `b`, both set (an empty date is not a date to compare).
bool posterior(const Caso& c, const char* a, const char* b) {
    const QDate da = fecha(c, a), db_ = fecha(c, b);
    return da.isValid() && db_.isValid() && da > db_;
}

// The test for an empty parameter matters: without it, an unset brand would equal the blank MARCA
// of an order that has none.
bool ordenPhilips(const Caso& c) {
    return !c.marcaPhilips.isEmpty() && txt(c, "MARCA") == c.marcaPhilips && c.esPhilipsTV;
}
// Looks at the warranty company, not the brand, so rules 24, 44 and 45 can apply to an order that
// ordenPhilips rejects.
bool empresaPhilips(const Caso& c) {
    return !c.empresaPhilips.isEmpty() && txt(c, "EMPRESA_GARANTIA") == c.empresaPhilips;
}

std::vector<Hallazgo> uno(bool halla, const QString& texto, bool bloquea = true) {
    if (!halla) return {};
    return {{texto, bloquea}};
}

using Pred = bool (*)(const L&);

// Every line from the first, up to (not including) the first that `para`
// stops at; each matching line is one finding, "Linea n " before the text.
std::vector<Hallazgo> porLinea(const Caso& c, const QString& texto, Pred halla, Pred para = nullptr) {
    std::vector<Hallazgo> r;
    int n = 0;
    for (const L& l : c.lineas) {
        // Lines that match nothing are counted too, so the number is the line's place in the
        // order: matches on the first and third give "Linea 1" and "Linea 3".
        ++n;
        // Tested before halla, so the stopping line is not reported itself, and neither is
        // anything after it.
        if (para && para(l)) break;
        if (halla(l)) r.push_back({QString("Linea %1 ").arg(n) + texto, true});
    }
    return r;
}

// A line rule of Philips orders only.
CodigoRegla philips(Pred halla) {
    return [halla](const Caso& c, const QString& t) {
        return ordenPhilips(c) ? porLinea(c, t, halla) : std::vector<Hallazgo>{};
    };
}
CodigoRegla lineas(Pred halla, Pred para = nullptr) {
    return [halla, para](const Caso& c, const QString& t) { return porLinea(c, t, halla, para); };
}
// Takes a plain function pointer, so the lambdas passed from the catalogue cannot capture;
// whatever they need must arrive through Caso.
CodigoRegla orden(bool (*halla)(const Caso&)) {
    return [halla](const Caso& c, const QString& t) { return uno(halla(c), t); };
}
// Rules 1 to 4 test the type themselves, so enabling their rows for other repair types yields
// nothing.
bool garantia(const Caso& c) { return txt(c, "TIPO_REPARACION") == QLatin1String("2"); }

// The age in months of a 14-character serial that carries its year
// (characters 5-6) and week (7-8); nothing when they are not numbers.
std::optional<int> edadSerie(const QString& serie, const QDate& hoy) {
    bool okA = false, okS = false;
    const int anyo = serie.mid(4, 2).toInt(&okA);
    const int semana = serie.mid(6, 2).toInt(&okS);
    if (!okA || !okS) return std::nullopt;
    // The year term makes up for a negative week difference. Year 23, week 50, seen in week 2 of
    // 2024, gives (2 - 50) / 4 + 12 = 0 months; year 23, week 10, seen in week 30 of 2024, gives 5
    // + 12 = 17.
    return (hoy.weekNumber() - semana) / 4 + (hoy.year() - 2000 - anyo) * 12;
}

// Position and spare part are left out: rules 9 to 11 ask for them only with certain repair codes.
bool faltaIris(const L& l) {
    return vacio(l.defecto) || vacio(l.reparacion) || vacio(l.condicion) || vacio(l.sintoma) || vacio(l.seccion);
}
bool sinReparacion(const L& l) { return vacio(l.reparacion); }
bool reparacionAKP(const L& l) { return empiezaPorUno(l.reparacion, "AKP"); }

const std::map<int, CodigoRegla>& catalogo() {
    // Built once, on the first call. The keys are the IDs of ALERTAS rows, so renumbering one
    // would join its code to another row's text and level.
    static const std::map<int, CodigoRegla> reglas = {
        {1, orden([](const Caso& c) { return garantia(c) && vacioO(c, "NUMERO_GARANTIA"); })},
        {2, orden([](const Caso& c) { return garantia(c) && vacioO(c, "SERIE"); })},
        {3, orden([](const Caso& c) { return garantia(c) && vacioO(c, "LUGAR_COMPRA"); })},
        {4, orden([](const Caso& c) { return garantia(c) && vacioO(c, "EMPRESA_GARANTIA"); })},
        {5,
         [](const Caso& c, const QString&) {
             // Rule 5 ignores the row's text and writes its own, up to three findings. None of
             // them blocks, even at level 3.
             std::vector<Hallazgo> r;
             if (c.nuevaMarca) r.push_back({"Generada nueva Marca: " + txt(c, "MARCA"), false});
             if (c.nuevoTipoAparato) r.push_back({"Generada nuevo Tipo Aparato: " + txt(c, "TIPO_APARATO"), false});
             if (c.nuevoModelo) r.push_back({"Generada nueva Modelo: " + txt(c, "MODELO"), false});
             return r;
         }},
        {6,
         [](const Caso& c, const QString& t) {
             // An order without lines gives porLinea nothing to report, so this case is handled
             // apart, and it can block.
             if (c.lineas.empty()) return std::vector<Hallazgo>{{"No hay definido ningún código IRIS", true}};
             auto r = porLinea(c, t, faltaIris);
             // porLinea marks its findings as blocking; incomplete codes are lowered to a warning
             // here, so only the absence of lines can stop the order.
             for (Hallazgo& h : r) h.bloquea = false;
             return r;
         }},
        {7, lineas([](const L& l) { return l.reparacion == "D" && primera(l.defecto) != 'W'; },
                   [](const L& l) { return vacio(l.reparacion) || vacio(l.defecto); })},
        {8, lineas([](const L& l) { return pieza(l.defecto, "345") && !empiezaPorUno(l.seccion, "1234"); })},
        {9, lineas([](const L& l) { return reparacionAKP(l) && l.recambio.size() < 3; }, sinReparacion)},
        {10, lineas([](const L& l) { return reparacionAKP(l) && vacio(l.posicion); }, sinReparacion)},
        {11, lineas([](const L& l) { return empiezaPorUno(l.reparacion, "2BCDEFGHIJ") && vacio(l.posicion); },
                    sinReparacion)},
        {12, lineas(
                 [](const L& l) {
                     // Filler texts count as no real position, as does a single character. The
                     // check ends at the first line whose repair code does not begin with A, K or
                     // P.
                     return l.posicion.size() == 1 || unoDe(l.posicion, {"0000", "000", "00", "XXXX", "OHNE", "KEINE"});
                 },
                 [](const L& l) { return !reparacionAKP(l); })},
        {13,
         orden([](const Caso& c) { return !vacioO(c, "FECHA_COMPRA") && txt(c, "NOMBRE") == txt(c, "LUGAR_COMPRA"); })},
        {14, orden([](const Caso& c) { return posterior(c, "F_REPARACION", "F_PREVISTA"); })},
        {15, orden([](const Caso& c) { return txt(c, "KIND_OF_CLAIM") == "R" && txt(c, "KIND_OF_CLAIM_CR") == "C"; })},
        {16, orden([](const Caso& c) {
             const QString serie = txt(c, "SERIE");
             // The serial stands in for a missing purchase date, and only the 14-character form
             // carries year and week.
             if (serie.size() != 14 || !vacioO(c, "FECHA_COMPRA")) return false;
             const auto edad = edadSerie(serie, c.hoy);
             // Exactly 14 months passes and 15 is a finding. A serial without readable numbers
             // gives no age and no finding.
             return edad && *edad > 14;
         })},
        {17, orden([](const Caso& c) { return vacioO(c, "F_COMIENZO"); })},
        {18, orden([](const Caso& c) { return vacioO(c, "F_REPARACION"); })},
        {19, orden([](const Caso& c) { return posterior(c, "FECHA_COMPRA", "F_ENTRADA"); })},
        {20, orden([](const Caso& c) { return posterior(c, "F_ENTRADA", "F_REPARACION"); })},
        {21, orden([](const Caso& c) {
             return txt(c, "A_DOMICILIO") == "S" && c.orden.numero("C_PRECIO_DESPLAZAMIENTOS") == 0;
         })},
        {22, orden([](const Caso& c) { return c.orden.numero("T_MANO_OBRA") == 0; })},
        {23, orden([](const Caso& c) {
             const QString rma = txt(c, "RMA").trimmed();
             // A blank RMA is no duplicate of other blank ones, and an unset question means no
             // finding.
             if (rma.isEmpty() || !c.consultas.otrasConRMA) return false;
             return c.consultas.otrasConRMA(rma, txt(c, "MARCA").trimmed(), int(c.orden.valor("NUMERO").asInt())) > 0;
         })},
        {24, orden([](const Caso& c) {
             // The order of the conditions keeps the database out of it unless the warranty
             // company matches.
             return empresaPhilips(c) && c.consultas.areaNegocio && vacio(c.consultas.areaNegocio());
         })},
        {25,
         philips([](const L& l) { return l.defecto == "N" && pieza(l.reparacion, "FMW,231,431,SET,REM,WIR,CBT"); })},
        // The accepted FMW line reads its condition code.
        {26, philips([](const L& l) {
             // Like several rules below, this one describes the accepted line and reports every
             // other with the same trigger. FMW with condition 1, repair Q and no position passes;
             // the same line with a position is a finding.
             return l.seccion == "FMW" &&
                    !(unoDe(l.condicion, {"1", "13"}) && unoDe(l.reparacion, {"1", "Q", "2"}) && vacio(l.posicion));
         })},
        {27, philips([](const L& l) {
             // Here the position must be filled, the reverse of rule 26.
             return l.seccion == "REM" && !(l.condicion == "1" && l.sintoma == "150" && unoDe(l.defecto, {"N", "Z"}) &&
                                            l.reparacion == "A" && !vacio(l.posicion));
         })},
        {28, philips([](const L& l) {
             // Triggered by the repair code, so the section is part of what gets checked: E
             // belongs with LCD.
             return l.reparacion == "E" &&
                    !(l.condicion == "1" && l.sintoma == "383" && l.seccion == "LCD" && l.defecto == "B");
         })},
        {29, philips([](const L& l) {
             return l.seccion == "231" && !(l.reparacion == "M" && l.defecto == "3" && l.posicion == "NFF");
         })},
        {30, philips([](const L& l) { return l.reparacion == "B" && l.defecto != "C"; })},
        {31, philips([](const L& l) { return l.reparacion == "C" && l.defecto != "P"; })},
        {32, philips([](const L& l) {
             // Stricter than rule 7, which accepts any defect beginning with W and is not limited
             // to Philips orders.
             return l.reparacion == "D" && !unoDe(l.defecto, {"W2", "W1"});
         })},
        {33, philips([](const L& l) {
             // startsWith is asked of "IR", so the defects "I" and "IR" are findings but "R" is
             // not. Every text starts with an empty one, hence the isEmpty test: a WIR line
             // without a defect is not reported here.
             return l.reparacion == "D1" &&
                    (l.seccion != "WIR" || (!l.defecto.isEmpty() && QString("IR").startsWith(l.defecto)));
         })},
        {34, philips([](const L& l) {
             // pieza accepts any run of letters within NIR, such as N, IR or NIR. A missing defect
             // fails it and is reported.
             return l.seccion == "WIR" && !(pieza(l.defecto, "NIR") && unoDe(l.reparacion, {"A", "X", "D1"}));
         })},
        {35, philips([](const L& l) {
             return l.seccion == "CBT" && !(l.defecto == "D" && unoDe(l.reparacion, {"A", "X"}));
         })},
        {36,
         [](const Caso& c, const QString& t) {
             // Rules 36 and 37 split the Philips claims of kind E by authorisation, B2 here and
             // anything else there, so an order gets findings from one of them at most.
             if (!ordenPhilips(c) || txt(c, "AUTORIZACION") != "B2" || txt(c, "KIND_OF_CLAIM") != "E")
                 return std::vector<Hallazgo>{};
             // Every line must be the single accepted combination; one differing field is enough
             // for a finding.
             return porLinea(c, t, [](const L& l) {
                 return !(l.condicion == "1" && l.sintoma == "170" && l.defecto == "6" && l.reparacion == "Z0" &&
                          l.seccion == "431" && l.posicion == "SET");
             });
         }},
        {37,
         [](const Caso& c, const QString& t) {
             if (!ordenPhilips(c) || txt(c, "AUTORIZACION") == "B2" || txt(c, "KIND_OF_CLAIM") != "E")
                 return std::vector<Hallazgo>{};
             return porLinea(c, t,
                             [](const L& l) { return !(l.posicion == "SET" && pieza(l.reparacion, "Z1 Z2 Z3 Z4")); });
         }},
        {38, orden([](const Caso& c) { return vacioO(c, "CALLE"); })},
        {39, philips([](const L& l) {
             // The same shape as rule 27, with section AXN and symptom 310 in place of REM and
             // 150.
             return l.seccion == "AXN" && !(l.condicion == "1" && l.sintoma == "310" && unoDe(l.defecto, {"N", "Z"}) &&
                                            l.reparacion == "A" && !vacio(l.posicion));
         })},
        {40, philips([](const L& l) {
             // The counterpart of rule 29: section 431 expects position SWS where 231 expects NFF.
             return l.seccion == "431" && !(l.reparacion == "M" && l.defecto == "3" && l.posicion == "SWS");
         })},
        {41, philips([](const L& l) { return l.defecto == "D"; })},
        {42, orden([](const Caso& c) { return txt(c, "KIND_OF_CLAIM_CR") == "C" && vacioO(c, "MODELO_SUSTUTUCION"); })},
        {43, orden([](const Caso& c) { return txt(c, "KIND_OF_CLAIM_CR") == "C" && vacioO(c, "SERIE_SUSTITUTO"); })},
        {44, orden([](const Caso& c) {
             if (!empresaPhilips(c) || !c.consultas.sustitutoPhilips) return false;
             const auto s = c.consultas.sustitutoPhilips(txt(c, "MODELO"));
             // A model without a substitute row is no finding; testing s first also keeps *s from
             // being read when empty.
             return s && txt(c, "MODELO_SUSTUTUCION") != *s;
         })},
        {45, orden([](const Caso& c) {
             return empresaPhilips(c) && c.consultas.modeloReclamacion &&
                    !c.consultas.modeloReclamacion(txt(c, "MODELO"));
         })},
        {46, orden([](const Caso& c) {
             // Both questions must be set, since half an answer could raise a false alert. The
             // condition is looked up only for a technician who has a user.
             return c.consultas.operarioConUsuario && c.consultas.existeCondicion &&
                    c.consultas.operarioConUsuario(txt(c, "OPERARIO")) &&
                    !c.consultas.existeCondicion(txt(c, "CONDICION"));
         })},
        {47, orden([](const Caso& c) {
             // Four decimals: 0.01 is no amount due.
             const auto debe = [&](const char* doc, const char* importe) {
                 // Rounding to whole ten-thousandths removes binary noise at the limit: 0.01
                 // becomes 100 and is not due, 0.0101 becomes 101 and is. Negative amounts are
                 // never due.
                 return vacioO(c, doc) && qRound64(c.orden.numero(QLatin1String(importe)) * 10000) > 100;
             };
             // Each amount is paired with its own document field, so filling FACTURA does not
             // silence an outstanding G_LIQUIDO.
             return debe("FACTURA", "F_LIQUIDO") || debe("FACTURA_GARANTIA", "G_LIQUIDO");
         })},
    };
    return reglas;
}

}  // namespace

// An unknown number gives an empty function, which would throw if called; comprueba tests for it
// and skips the row.
CodigoRegla regla(int id) {
    const auto& c = catalogo();
    const auto it = c.find(id);
    return it == c.end() ? CodigoRegla{} : it->second;
}

bool aplica(const FilaAlerta& fila, int proceso, const QString& tipo) {
    // The zero padding keeps process 4 from matching "[14]": it is searched as "04", which
    // "[04][07]" contains.
    if (!fila.procesos.contains(QString::asprintf("%02d", proceso))) return false;
    return (tipo == "1" && fila.normal) || (tipo == "2" && fila.garantia) || (tipo == "3" && fila.reclamacion);
}

void anadeLinea(Resultado& r, const QString& texto, int nivel) {
    // Counted before the level is checked, so a finding with an odd level still opens the alert
    // window.
    ++r.lineas;
    static const char* const colores[] = {"#006600", "#0000FF", "#CC0000"};
    // Also guards the array below, which is indexed by nivel - 1.
    if (nivel < 1 || nivel > 3) return;
    // Escaped because findings can carry text from the order, such as the new brand's name in rule
    // 5.
    r.html += QString("<FONT color=\"%1\">").arg(colores[nivel - 1]) + texto.toHtmlEscaped() + "</FONT><BR>";
}

Resultado comprueba(const std::vector<FilaAlerta>& filas, const Caso& caso, int numero, int proceso) {
    Resultado r;
    r.html = QString("<FONT  size=\"12\" face=\"Arial\"><B>Incidencias Reparación %1</B></FONT><HR><BR>").arg(numero);
    const QString tipo = caso.orden.texto("TIPO_REPARACION").trimmed();
    for (const FilaAlerta& f : filas) {
        // Filtering comes before the rule code runs, so rows that do not apply cost no database
        // question.
        if (!f.mostrar || !aplica(f, proceso, tipo)) continue;
        const CodigoRegla codigo = regla(f.id);
        if (!codigo) continue;
        for (const Hallazgo& h : codigo(caso, f.texto)) {
            anadeLinea(r, h.texto, f.nivel);
            // The loop goes on after a block, so the user sees all the findings at once.
            if (h.bloquea && f.nivel == 3) r.bloquea = true;
        }
    }
    return r;
}

}  // namespace dm::alertas
