#pragma once

#include "core/json.h"
#include "pages/settings/support_ticket_form.h"

#include <qcoro/qcorotask.h>

namespace tessaly {

struct SellingContext;

// "Buat Tiket Dukungan": the ticket form, then the ticket sent with the diagnostic report and its pictures, or
// stored on this device when the server does not take it. Object name "supportTicketDialog"; "Batal" is the
// default button.
QCoro::Task<> createSupportTicket(SellingContext context);

// Sends the ticket of the form: the diagnostic report, the ticket, then each picture in order; a report or ticket
// that fails stores the ticket (without pictures) as a local service request. Its outcome is a notice.
QCoro::Task<> submitSupportTicket(SellingContext context, SupportTicketInput ticket);

// Adds pictures to a ticket of the server's list: nothing without an id or with three attached; at most the
// missing number of chosen files, each of at most 3 MiB, uploaded one after another.
QCoro::Task<> attachSupportImages(SellingContext context, Json ticket);

}  // namespace tessaly
