/*
 * An empty class of the mail floor, named by declaration from the store.
 */
#pragma once

class Mailer
{
};
