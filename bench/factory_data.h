// The data of a small factory after a few years, made for the benchmarks:
// each maker builds one set at the size asked for, and write_factory_folder
// stores the whole folder through the store into the working folder. The
// folder: 20 000 price items, 5 000 stock entries with five lots each,
// 2 000 finished goods, 300 customers, 20 000 delivery notes, 20 bank
// accounts, 50 000 finance records, a 500-account chart, 100 000 journal
// lines and 5 000 log entries.
#pragma once

#include <string>

#include "core/json.h"

namespace vlx::bench {

// Six digits, zero-padded: the product and material codes.
std::string code(int n);
// The code of price item `i` (100000 + i); stock entries and finished goods
// take their codes from the price list.
std::string price_code(int i);
std::string account_number(int i);
// "Banka <i> - <number>", as the finance forms name an account.
std::string account_label(int i);

// A keyed map built by appending: the keys are known to be new, so no
// search for an existing key (a search makes building n keys cost n²).
void put(Json& map, std::string key, Json value);

Json price_list(int items);
// Stock entries on every fourth price item, each with `lots` lots and their
// receipts in the history.
Json stock(int entries, int lots);
// Finished goods on the price items from 1, one production lot of 1 000 each.
Json finished_goods(int items);
Json customers(int count);
Json notes(int count, int customers, int goods);
// Accounts with `transactions` postings each in their history.
Json bank_accounts(int count, int transactions);
Json finance_records(int count, int accounts, int customers);
Json chart(int accounts);
// Lines dated over `years` years from `first_year`, on the chart's accounts
// from 1000.
Json journal(int lines, int first_year, int years, int accounts);
Json log_entries(int count);

// The folder described above, stored through the store in the working
// folder. False when a set could not be stored.
bool write_factory_folder();

}  // namespace vlx::bench
