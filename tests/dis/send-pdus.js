// Sends DIS PDUs encoded by open-dis over UDP, as a test says in a JSON file.
//
// node send-pdus.js PLAN.json, where the plan is
//   {"host": "127.0.0.1", "port": 3000, "repeat": 1, "interval_ms": 100,
//    "pdus": [{"version": 6, "exercise": 1, "id": [1, 2, 3], "type": [1, 3, 225, 1, 0, 0, 0],
//              "lat": 54.3, "lon": 10.1, "alt": 0, "heading": 30, "pitch": 0, "roll": 0,
//              "velocity_enu": [1, 0, 0], "acceleration": [0, 0, 0], "angular": [0, 0, 0],
//              "algorithm": 2, "appearance": 0, "force": 1, "marking": "PB-1"},
//             {"raw": "0601..."}, {"other_type": 2}]}
// Every round sends the PDUs in order; "repeat" rounds, "interval_ms" apart.
// examples/dis/entitystate.js encodes them with open-dis.
'use strict';
const dgram = require('dgram');
const fs = require('fs');
const path = require('path');
const {entityState, otherType} = require(path.join(__dirname, '../../examples/dis/entitystate.js'));
const plan = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const datagrams = plan.pdus.map(entity => entity.raw !== undefined ? Buffer.from(entity.raw, 'hex')
                                       : entity.other_type !== undefined ? otherType(entity)
                                       : entityState(entity));
if (plan.write_hex) {
  for (const d of datagrams) console.log(d.toString('hex'));
  process.exit(0);
}
const socket = dgram.createSocket('udp4');
let round = 0;
function sendRound() {
  let left = datagrams.length;
  const next = () => {
    if (++round < (plan.repeat || 1)) setTimeout(sendRound, plan.interval_ms || 100);
    else socket.close();
  };
  if (left === 0) return next();
  for (const d of datagrams)
    socket.send(d, plan.port, plan.host || '127.0.0.1', () => { if (--left === 0) next(); });
}
sendRound();
