// The command line of the scripts here that are run by hand. A script's usage is its
// header comment (what it does, how it is called): --help prints it (status 0), and a
// command line that does not fit gets what is wrong and the usage on standard error
// (status 2).
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export function usageOf(moduleUrl) {
  const lines = [];
  for (const line of fs.readFileSync(fileURLToPath(moduleUrl), 'utf8').split('\n')) {
    if (!line.startsWith('//')) break;
    lines.push(line.replace(/^\/\/ ?/, ''));
  }
  return lines.join('\n') + '\n';
}

export function refuse(moduleUrl, message) {
  process.stderr.write(`${path.basename(fileURLToPath(moduleUrl))}: ${message}\n${usageOf(moduleUrl)}`);
  process.exit(2);
}

// The script's arguments, at least `least` and at most `most` of them, none an option.
export function scriptArguments(moduleUrl, least, most) {
  const words = process.argv.slice(2);
  if (words[0] === '--help' || words[0] === '-h') {
    process.stdout.write(usageOf(moduleUrl));
    process.exit(0);
  }
  const option = words.find(word => word.startsWith('-'));
  if (option !== undefined) refuse(moduleUrl, `unknown option: ${option}`);
  if (words.length < least) refuse(moduleUrl, 'an argument is missing');
  if (words.length > most) refuse(moduleUrl, `unknown argument: ${words[most]}`);
  return words;
}

// A whole number from `lowest` to `highest` given as `what`.
export function wholeNumber(moduleUrl, text, what, lowest, highest) {
  const number = /^[0-9]{1,9}$/.test(text) ? Number(text) : NaN;
  if (!(number >= lowest && number <= highest))
    refuse(moduleUrl, `${what} is a whole number from ${lowest} to ${highest}: ${text}`);
  return number;
}
